#pragma once

// The coroutine library names, from <coroutine> or, where the library still keeps them
// there (the web build's libc++), from <experimental/coroutine>.

#if __has_include(<coroutine>)
#include <coroutine>
namespace airlift::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace airlift::coro
#else
#include <experimental/coroutine>
namespace airlift::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace airlift::coro
#endif
