// Shared-memory buffers on SDL's Wayland surface, and the compositor's word that it drew the window.
#include "platform/sdl/wayland_surface.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND) && defined(EMBERFLOW_WITH_WAYLAND)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace {

// Three buffers: one the compositor shows, one it may still read, one to paint.
constexpr int BUFFER_COUNT = 3;

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;  // attached, and not yet released by the compositor
    PixelRect stale;    // what changed in the canvas since this buffer last took a copy
};

wl_display* display;
wl_surface* surface;
wl_shm* shm;
wl_registry* registry;
// Our own queue for the buffers' releases and the frame's answer, so that dispatching them never
// runs SDL's handlers outside SDL's own event pumping (which reads the events of both).
wl_event_queue* queue;

uint32_t* canvasPixels;
int width, height;
Buffer buffers[BUFFER_COUNT];
void* mapped;
size_t mappedBytes;
bool owed;
PixelRect uncommitted;  // what changed in the canvas since the last commit: the next one's damage

wl_callback* frameCallback;
bool frameDrawn;

bool windowSurface(SDL_Window* window, wl_display*& d, wl_surface*& s) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    d = info.info.wl.display;
    s = info.info.wl.surface;
    return d && s;
}

void onGlobal(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm)
        shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
}
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {onGlobal, onGlobalRemoved};

void onRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener BUFFER_LISTENER = {onRelease};

void onFrameDone(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    if (callback == frameCallback) frameCallback = nullptr;
    frameDrawn = true;
}
const wl_callback_listener FRAME_LISTENER = {onFrameDone};

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

void dropBuffers() {
    for (Buffer& b : buffers) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (mapped) munmap(mapped, mappedBytes);
    mapped = nullptr;
    delete[] canvasPixels;
    canvasPixels = nullptr;
    width = height = 0;
    owed = false;
    uncommitted = {};
}

bool makeBuffers(int w, int h) {
    size_t bufferBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    int fd = memfd_create("emberflow-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    mappedBytes = bufferBytes * BUFFER_COUNT;
    bool sized = ftruncate(fd, static_cast<off_t>(mappedBytes)) == 0;
    void* memory = sized ? mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    mapped = memory;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(mappedBytes));
    close(fd);  // the compositor has its own copy of the descriptor
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        Buffer& b = buffers[i];
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(bufferBytes * static_cast<size_t>(i)), w, h,
                                             w * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &BUFFER_LISTENER, &b);
        b.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mapped) + bufferBytes * static_cast<size_t>(i));
        b.stale = {0, 0, w, h};
    }
    wl_shm_pool_destroy(pool);
    canvasPixels = new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]();
    width = w;
    height = h;
    return true;
}

}  // namespace

bool onWayland(SDL_Window* window) {
    wl_display* d;
    wl_surface* s;
    return window && windowSurface(window, d, s);
}

bool waylandCanvas(SDL_Window* window, WaylandCanvas& canvas, bool& fresh) {
    if (!registry) {
        if (!windowSurface(window, display, surface)) return false;
        if (!queue) queue = wl_display_create_queue(display);
        registry = wl_display_get_registry(display);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue);
        wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
        // The globals arrive before the answer to this round trip; shm, bound from the registry,
        // and the pools and buffers made from it, keep to our queue.
        wl_display_roundtrip_queue(display, queue);
    }
    if (!shm) return false;
    int w, h;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    if (w != width || h != height || !canvasPixels) {
        dropBuffers();
        if (!makeBuffers(w, h)) {
            dropBuffers();
            return false;
        }
        fresh = true;
    }
    canvas = {canvasPixels, width, height, width};
    return true;
}

void waylandPresent(const PixelRect& changed) {
    if (!canvasPixels) return;
    wl_display_dispatch_queue_pending(display, queue);
    for (Buffer& b : buffers) b.stale = unite(b.stale, changed);
    uncommitted = unite(uncommitted, changed);
    Buffer* free = nullptr;
    for (Buffer& b : buffers)
        if (!b.busy) {
            free = &b;
            break;
        }
    if (!free) {
        owed = true;
        wl_display_flush(display);
        return;
    }
    owed = false;
    const PixelRect& r = free->stale;
    if (!r.empty())
        for (int y = r.y; y < r.y + r.height; ++y) {
            size_t row = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(r.x);
            std::memcpy(free->pixels + row, canvasPixels + row, static_cast<size_t>(r.width) * 4);
        }
    wl_surface_attach(surface, free->buffer, 0, 0);
    // Damage in buffer pixels needs version 4 of the surface; before it, the whole surface is new.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= 4)
        wl_surface_damage_buffer(surface, uncommitted.x, uncommitted.y, uncommitted.width, uncommitted.height);
    else
        wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface);
    free->busy = true;
    free->stale = {};
    uncommitted = {};
    wl_display_flush(display);
}

bool waylandPictureOwed() { return owed; }

void stopWaylandCanvas() {
    dropBuffers();
    if (frameCallback) wl_callback_destroy(frameCallback);
    frameCallback = nullptr;
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (queue) wl_event_queue_destroy(queue);
    shm = nullptr;
    registry = nullptr;
    queue = nullptr;
    display = nullptr;
    surface = nullptr;
    frameDrawn = false;
}

void askForWaylandFrame(SDL_Window* window) {
    wl_display* d;
    wl_surface* s;
    if (!windowSurface(window, d, s)) return;
    if (!queue) {
        display = d;
        surface = s;
        queue = wl_display_create_queue(display);
    }
    frameDrawn = false;
    if (frameCallback) wl_callback_destroy(frameCallback);
    // Asked on the surface's pending state: the next commit (the first picture) carries it.
    frameCallback = wl_surface_frame(s);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frameCallback), queue);
    wl_callback_add_listener(frameCallback, &FRAME_LISTENER, nullptr);
}

bool waylandFrameDrawn() {
    if (queue) wl_display_dispatch_queue_pending(display, queue);
    return frameDrawn;
}
#else
bool onWayland(SDL_Window*) { return false; }
bool waylandCanvas(SDL_Window*, WaylandCanvas&, bool&) { return false; }
void waylandPresent(const PixelRect&) {}
bool waylandPictureOwed() { return false; }
void stopWaylandCanvas() {}
void askForWaylandFrame(SDL_Window*) {}
bool waylandFrameDrawn() { return true; }
#endif
