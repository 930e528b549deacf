/* Test rig only, preloaded into the screen-cast backend of the wlroots portal on a machine
 * without a GPU. That backend asks the compositor's screencopy for version 3 and then insists on
 * a DMA-BUF offer; a compositor rendering in software never makes one, so every Start fails.
 * Wrapping the screencopy frame's listener to report a DMA-BUF offer of the shared-memory format
 * just before the offer list ends makes the backend go on; finding no GPU to allocate such
 * buffers, it then falls back to shared memory. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct wl_proxy;
const char* wl_proxy_get_class(struct wl_proxy* proxy);

struct frame_listener {
    void (*buffer)(void*, void*, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*flags)(void*, void*, uint32_t);
    void (*ready)(void*, void*, uint32_t, uint32_t, uint32_t);
    void (*failed)(void*, void*);
    void (*damage)(void*, void*, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*linux_dmabuf)(void*, void*, uint32_t, uint32_t, uint32_t);
    void (*buffer_done)(void*, void*);
};

/* One per frame proxy, for the frame's life; frames live as long as one copy, so the rig's short
 * runs leave a few hundred bytes behind. */
struct wrap {
    const struct frame_listener* inner;
    void* data;
    uint32_t format, width, height; /* of the shared-memory offer, as a DRM fourcc */
};

/* wl_shm names its two basic formats 0 and 1; all others are DRM fourcc codes already. */
static uint32_t drm_format(uint32_t shm_format)
{
    if (shm_format == 0)
        return 0x34325241; /* AR24 */
    if (shm_format == 1)
        return 0x34325258; /* XR24 */
    return shm_format;
}

static void w_buffer(void* d, void* f, uint32_t a, uint32_t b, uint32_t c, uint32_t e)
{
    struct wrap* w = d;
    w->format = drm_format(a);
    w->width = b;
    w->height = c;
    if (w->inner->buffer)
        w->inner->buffer(w->data, f, a, b, c, e);
}
static void w_flags(void* d, void* f, uint32_t a)
{
    struct wrap* w = d;
    if (w->inner->flags)
        w->inner->flags(w->data, f, a);
}
static void w_ready(void* d, void* f, uint32_t a, uint32_t b, uint32_t c)
{
    struct wrap* w = d;
    if (w->inner->ready)
        w->inner->ready(w->data, f, a, b, c);
}
static void w_failed(void* d, void* f)
{
    struct wrap* w = d;
    if (w->inner->failed)
        w->inner->failed(w->data, f);
}
static void w_damage(void* d, void* f, uint32_t a, uint32_t b, uint32_t c, uint32_t e)
{
    struct wrap* w = d;
    if (w->inner->damage)
        w->inner->damage(w->data, f, a, b, c, e);
}
static void w_dmabuf(void* d, void* f, uint32_t a, uint32_t b, uint32_t c)
{
    struct wrap* w = d;
    if (w->inner->linux_dmabuf)
        w->inner->linux_dmabuf(w->data, f, a, b, c);
}
static void w_done(void* d, void* f)
{
    struct wrap* w = d;
    /* An offer no buffer will ever be made for (there is no GPU to allocate one): the backend
     * finds no modifier for it and falls back to the shared-memory offer. */
    if (w->inner->linux_dmabuf && w->format != 0)
        w->inner->linux_dmabuf(w->data, f, w->format, w->width, w->height);
    if (w->inner->buffer_done)
        w->inner->buffer_done(w->data, f);
}

static const struct frame_listener wrapped = {w_buffer, w_flags,  w_ready, w_failed,
                                              w_damage, w_dmabuf, w_done};

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data)
{
    static int (*real)(struct wl_proxy*, void (**)(void), void*);
    if (!real)
        real = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT,
                                                                        "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
        struct wrap* w = calloc(1, sizeof *w);
        w->inner = (const struct frame_listener*)implementation;
        w->data = data;
        return real(proxy, (void (**)(void)) & wrapped, w);
    }
    return real(proxy, implementation, data);
}
