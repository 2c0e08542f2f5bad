// A library for the loader's tests: without the entry function, or speaking a chosen version.
#include "host/core/app_interface.h"

#ifndef TAVRIN_TEST_MODULE_NO_ENTRY
// Exports a single C function: either the entry tavrin_app_interface, whose table holds
// TAVRIN_TEST_MODULE_VERSION and null for all ten functions, so that it serves for reading the
// version and not for creating a view, or a function of another name.
extern "C" TAVRIN_APP_EXPORT const TavrinAppInterface *tavrin_app_interface()
{
    static const TavrinAppInterface app{TAVRIN_TEST_MODULE_VERSION,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &app;
}
#else
// Gives the library an export, but not under the name the loader looks up.
extern "C" TAVRIN_APP_EXPORT int tavrin_something_else()
{
    return 0;
}
#endif
