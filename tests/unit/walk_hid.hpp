#pragma once

// A fake HIDAPI for tests that measure the program's own work: one left Joy-Con whose reports
// are all waiting from the start, one per read, in the order given; nothing once they are used up.
// It keeps nothing per call, so that what it does never shows in an allocation count.

#include <cstddef>
#include <vector>

#include "driver/collaborators.hpp"

namespace walkHid {

// Starts over with these reports.
void serve(std::vector<ReportBuffer> reports);

// Reports delivered so far, and output reports written.
std::size_t delivered();
// Reports given to serve.
std::size_t served();
std::size_t writes();

// Called at the top of every hid_read and hid_write.
enum class Call { read, write };
using CallHook = void (*)(Call call);
void setCallHook(CallHook hook);

// The handle that hid_open gives.
ControllerHandle handle();

}  // namespace walkHid
