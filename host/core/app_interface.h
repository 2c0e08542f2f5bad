/* The application library's C interface, versioned: what the host program and app.dll / app.so
 * agree on. The library exports one entry function that gives its interface table.
 *
 * Each side frees what it allocates: the host owns every text and option it passes (the library
 * copies what it keeps); the library owns its view and registrars, released by destroy_view.
 * Texts cross as UTF-8. */
#ifndef TAVRIN_HOST_CORE_APP_INTERFACE_H
#define TAVRIN_HOST_CORE_APP_INTERFACE_H

#include <stdint.h>

#if defined(_WIN32)
#define TAVRIN_APP_EXPORT __declspec(dllexport)
#else
#define TAVRIN_APP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the table below changes. */
#define TAVRIN_APP_INTERFACE_VERSION 1u
/* The name of the library's entry function (a TavrinAppEntryFunction). */
#define TAVRIN_APP_ENTRY_NAME "tavrin_app_interface"

typedef struct TavrinAppView TavrinAppView;
typedef struct TavrinPluginRegistrar TavrinPluginRegistrar;

typedef struct TavrinAppViewOptions
{
    /* The window the view becomes a child of (an HWND on Windows); 0 for a top-level view. */
    intptr_t parent_window;
    /* The view's size in physical pixels. */
    int32_t width;
    int32_t height;
    /* The program's data folder. */
    const char *data_folder;
    /* The entry-point arguments, without the program's path. */
    int32_t argument_count;
    const char *const *arguments;
} TavrinAppViewOptions;

typedef void (*TavrinFrameCallback)(void *user_data);

typedef struct TavrinAppInterface
{
    uint32_t version;
    /* Starts the application and creates its view; none when it cannot. */
    TavrinAppView *(*create_view)(const TavrinAppViewOptions *options);
    /* The view's native window (an HWND on Windows), to embed in the host's window. */
    intptr_t (*view_window)(TavrinAppView *view);
    /* Offers a message of the host's top-level window; gives 1 and sets *result when the view
     * handled it, 0 otherwise. */
    int (*handle_top_level_message)(TavrinAppView *view, intptr_t window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam, intptr_t *result);
    /* Calls back once, after the view's next frame. */
    void (*call_after_next_frame)(TavrinAppView *view, TavrinFrameCallback callback, void *user_data);
    /* Schedules a new frame. */
    void (*force_redraw)(TavrinAppView *view);
    /* The system's fonts changed. */
    void (*reload_system_fonts)(TavrinAppView *view);
    /* The registrar of one native plugin by its registrar name; none for a name it does not know. */
    TavrinPluginRegistrar *(*registrar_for)(TavrinAppView *view, const char *registrar_name);
    /* A plugin's registration: installs that service's implementation. */
    void (*register_plugin)(TavrinPluginRegistrar *registrar);
    /* Runs the view's own event loop until its window closes (hosts without a message loop of their
     * own); gives the loop's exit code. */
    int (*run)(TavrinAppView *view);
    /* Stops the application and releases the view and its registrars. */
    void (*destroy_view)(TavrinAppView *view);
} TavrinAppInterface;

typedef const TavrinAppInterface *(*TavrinAppEntryFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
