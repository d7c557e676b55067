/* libcurl's two functions that take a variable argument list, defined under their own names as
 * the rest are in libcurl_on_demand.cpp, and handed over to the library's own. They are in C,
 * as libcurl's are: their last named parameter is an enumeration, after which a variable
 * argument list is well defined in C only. */
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <stdarg.h>

typedef CURLcode (*SetOption)(CURL*, CURLoption, ...);
typedef CURLcode (*GetInfo)(CURL*, CURLINFO, ...);

/* The library's own, opened on first use (libcurl_on_demand.cpp). */
SetOption daredove_libcurl_setopt(void);
GetInfo daredove_libcurl_getinfo(void);

/* An option's number tells the type of its value, as libcurl itself reads it: the value is taken
 * as that type and passed on as it came. */
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    SetOption set_option = daredove_libcurl_setopt();
    va_list values;
    CURLcode code;
    va_start(values, option);
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = set_option(handle, option, va_arg(values, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = set_option(handle, option, va_arg(values, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = set_option(handle, option, va_arg(values, void (*)(void)));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = set_option(handle, option, va_arg(values, curl_off_t));
    } else {
        code = set_option(handle, option, va_arg(values, void*));
    }
    va_end(values);
    return code;
}

/* Every piece of information is written through the pointer given. */
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    GetInfo get_info = daredove_libcurl_getinfo();
    va_list values;
    void* destination;
    va_start(values, info);
    destination = va_arg(values, void*);
    va_end(values);
    return get_info(handle, info, destination);
}
