#pragma once

namespace TrelTest {

// Makes the calling thread's operator new throw std::bad_alloc once `allowed` more allocations
// have succeeded; only that one allocation fails.
void FailAllocationAfter(long allowed);
// Ends the arrangement; true when the failing allocation was reached.
bool DisarmAllocationFailure();
// Whether `address` lies in the program's own code rather than in a library it loaded.
bool IsInThisProgram(void* address);

} // namespace TrelTest
