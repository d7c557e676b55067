// libcurl is opened, and set up for the process, at the first call of one of its functions
// rather than at the program's start: with the thirty libraries it brings (TLS, LDAP, Kerberos,
// SSH…) it cost about 15 ms before the window's first screen, where nothing is exchanged yet.
// Each libcurl function the launcher calls is defined here (the two with a variable argument
// list in libcurl_variadic.c) under its own name and hands the call over to the library's; the
// program is not linked to libcurl.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// libcurl's run-time name, the same since its ABI last changed.
constexpr const char* libcurl_name = "libcurl.so.4";

[[noreturn]] void libcurl_unusable(const char* what) {
    std::fprintf(stderr, "[réseau] la bibliothèque %s est inutilisable : %s\n", libcurl_name, what);
    std::abort();
}

// Opened once and never closed; the first caller sets libcurl up for the whole process, which
// libcurl asks for before any other of its calls.
void* libcurl() {
    static void* const library = [] {
        void* opened = dlopen(libcurl_name, RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) libcurl_unusable(dlerror());
        using GlobalInit = CURLcode(long);
        auto* global_init = reinterpret_cast<GlobalInit*>(dlsym(opened, "curl_global_init"));
        if (global_init == nullptr || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            libcurl_unusable("sa mise en route a échoué");
        }
        return opened;
    }();
    return library;
}

template <typename Function>
Function* libcurl_function(const char* name) {
    void* found = dlsym(libcurl(), name);
    if (found == nullptr) libcurl_unusable(name);
    return reinterpret_cast<Function*>(found);
}

}  // namespace

// One libcurl function: its result type, name, parameters and the arguments passed on.
#define DAREDOVE_LIBCURL(result, name, parameters, arguments)                         \
    extern "C" result name parameters {                                              \
        static auto* const library_function = libcurl_function<result parameters>(#name); \
        return library_function arguments;                                           \
    }

DAREDOVE_LIBCURL(CURLcode, curl_global_init, (long flags), (flags))
DAREDOVE_LIBCURL(void, curl_free, (void* pointer), (pointer))
DAREDOVE_LIBCURL(curl_slist*, curl_slist_append, (curl_slist* list, const char* text), (list, text))
DAREDOVE_LIBCURL(void, curl_slist_free_all, (curl_slist* list), (list))

DAREDOVE_LIBCURL(CURL*, curl_easy_init, (void), ())
DAREDOVE_LIBCURL(void, curl_easy_cleanup, (CURL* handle), (handle))
DAREDOVE_LIBCURL(void, curl_easy_reset, (CURL* handle), (handle))
DAREDOVE_LIBCURL(CURLcode, curl_easy_perform, (CURL* handle), (handle))
DAREDOVE_LIBCURL(const char*, curl_easy_strerror, (CURLcode code), (code))
DAREDOVE_LIBCURL(CURLHcode, curl_easy_header,
                 (CURL* handle, const char* name, size_t index, unsigned int origin, int request,
                  curl_header** found),
                 (handle, name, index, origin, request, found))

DAREDOVE_LIBCURL(CURLU*, curl_url, (void), ())
DAREDOVE_LIBCURL(void, curl_url_cleanup, (CURLU* url), (url))
DAREDOVE_LIBCURL(CURLUcode, curl_url_set,
                 (CURLU* url, CURLUPart part, const char* content, unsigned int flags),
                 (url, part, content, flags))
DAREDOVE_LIBCURL(CURLUcode, curl_url_get,
                 (CURLU* url, CURLUPart part, char** content, unsigned int flags),
                 (url, part, content, flags))
DAREDOVE_LIBCURL(const char*, curl_url_strerror, (CURLUcode code), (code))

DAREDOVE_LIBCURL(CURLM*, curl_multi_init, (void), ())
DAREDOVE_LIBCURL(CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi))
DAREDOVE_LIBCURL(CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* handle), (multi, handle))
DAREDOVE_LIBCURL(CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* handle),
                 (multi, handle))
DAREDOVE_LIBCURL(CURLMcode, curl_multi_perform, (CURLM* multi, int* running), (multi, running))
DAREDOVE_LIBCURL(CURLMcode, curl_multi_poll,
                 (CURLM* multi, curl_waitfd extra[], unsigned int extra_count, int timeout_ms,
                  int* ready),
                 (multi, extra, extra_count, timeout_ms, ready))
DAREDOVE_LIBCURL(CURLMsg*, curl_multi_info_read, (CURLM* multi, int* left), (multi, left))

#undef DAREDOVE_LIBCURL

// The two functions that take a variable argument list are defined in C, as libcurl's own are
// (libcurl_variadic.c): their last named parameter is an enumeration, after which a variable
// argument list is well defined in C only. They find the library's through these.
using SetOption = CURLcode (*)(CURL*, CURLoption, ...);
using GetInfo = CURLcode (*)(CURL*, CURLINFO, ...);

extern "C" SetOption daredove_libcurl_setopt() {
    static const SetOption function =
        libcurl_function<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
    return function;
}

extern "C" GetInfo daredove_libcurl_getinfo() {
    static const GetInfo function =
        libcurl_function<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    return function;
}
