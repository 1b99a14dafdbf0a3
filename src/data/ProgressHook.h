#pragma once

#include <cstdint>
#include <functional>

// How a long read tells its caller how far it has come: called with the bytes
// done and the bytes to do in all, on the thread that started the read; the
// caller answers whether the read is to go on. An empty hook is never called.
using ProgressHook = std::function<bool(std::int64_t done, std::int64_t total)>;
