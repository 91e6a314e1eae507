// Emscripten's libc++ has only <experimental/coroutine>; everything else has <coroutine>.
#pragma once

// Which header the compiler's own library has, so it stays here rather than in a web/ folder.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
