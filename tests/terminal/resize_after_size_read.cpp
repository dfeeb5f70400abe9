// Preloaded into emberflow-term by a test: the terminal takes a new size right after the program's
// N-th reading of its size (EMBERFLOW_TEST_RESIZE_AFTER=N, EMBERFLOW_TEST_RESIZE_TO=COLUMNSxROWS),
// its cells keeping their size in pixels, as a window tiled at that moment of the start would.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    const int result = real(fd, request, argument);
    static int reads = 0;
    const char* after = std::getenv("EMBERFLOW_TEST_RESIZE_AFTER");
    const char* to = std::getenv("EMBERFLOW_TEST_RESIZE_TO");
    int columns = 0, rows = 0;
    if (request != TIOCGWINSZ || result != 0 || !after || !to || ++reads != std::atoi(after) ||
        std::sscanf(to, "%dx%d", &columns, &rows) != 2)
        return result;
    winsize size = *static_cast<winsize*>(argument);
    if (size.ws_col > 0 && size.ws_row > 0) {
        size.ws_xpixel = static_cast<unsigned short>(size.ws_xpixel / size.ws_col * columns);
        size.ws_ypixel = static_cast<unsigned short>(size.ws_ypixel / size.ws_row * rows);
    }
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    real(fd, TIOCSWINSZ, &size);
    return result;
}
