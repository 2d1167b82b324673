// The program's classes as book scripts see them: thirty classes in a fixed order, each with the name of its
// ancestor, the test that recognises its objects, and its published properties (read and written through
// the classes' own accessors, so a script's change behaves as the program's would).
//
// A class that the program does not build yet is known by name and ancestor only: scripts may name it as a
// type, and no object belongs to it. Giving it its objects and properties is one entry in
// ScriptClasses.cpp.
#pragma once

class TfsScript;

// Adds the classes to the script, in their order.
void AddScriptClasses(TfsScript& script);
