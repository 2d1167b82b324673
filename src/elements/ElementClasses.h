// Registers the book element classes in the class-name factory, so that the block's element factory can
// make them by the class names of their type codes. Static libraries drop objects that nothing references,
// so registration is an explicit call: the program makes it at start-up, and tests in their set-up.
// Calling it again changes nothing.
#pragma once

void RegisterElementClasses();
