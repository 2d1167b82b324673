// Registers the page model's stored classes in the class-name factory. Static libraries drop objects that
// nothing references, so registration is an explicit call: the program makes it at start-up, and tests in
// their set-up. Calling it again changes nothing.
#pragma once

void RegisterPageClasses();
