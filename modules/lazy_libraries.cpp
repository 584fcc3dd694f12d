/*
 * Resolves libcurl and libcrypto functions at run time into tables of typed pointers. An
 * accessor's first call opens its library, looks up each name and stores the full table in a
 * function-local static; later calls return that same table. The two libraries load independently,
 * and a failure in either surfaces as an exception from the accessor.
 */
#include "modules/lazy_libraries.hpp"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

// The library's handle, opened once for the process and never closed.
void* open_library(const char* soname) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of later lookups by other libraries.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* reason = dlerror();
    throw std::runtime_error(std::string("The library ") + soname + " couldn't be loaded" +
                             (reason != nullptr ? std::string(": ") + reason : std::string()));
  }
  return handle;
}

// Function is deduced from the table's field, so the cast takes the type the library's header
// declares.
template <typename Function>
void bind(void* handle, const char* soname, const char* name, Function& target) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error(std::string("The library ") + soname + " has no function " + name);
  }
  target = reinterpret_cast<Function>(symbol);
}

CurlFunctions load_curl() {
  const char* soname = PELLIX_CURL_SONAME;
  void* handle = open_library(soname);
  CurlFunctions functions{};
  bind(handle, soname, "curl_global_init", functions.global_init);
  bind(handle, soname, "curl_easy_init", functions.easy_init);
  bind(handle, soname, "curl_easy_setopt", functions.easy_setopt);
  bind(handle, soname, "curl_easy_perform", functions.easy_perform);
  bind(handle, soname, "curl_easy_getinfo", functions.easy_getinfo);
  bind(handle, soname, "curl_easy_cleanup", functions.easy_cleanup);
  bind(handle, soname, "curl_easy_strerror", functions.easy_strerror);
  return functions;
}

CryptoFunctions load_crypto() {
  const char* soname = PELLIX_CRYPTO_SONAME;
  void* handle = open_library(soname);
  CryptoFunctions functions{};
  bind(handle, soname, "EVP_MD_CTX_new", functions.md_ctx_new);
  bind(handle, soname, "EVP_MD_CTX_free", functions.md_ctx_free);
  bind(handle, soname, "EVP_sha256", functions.sha256);
  bind(handle, soname, "EVP_DigestInit_ex", functions.digest_init_ex);
  bind(handle, soname, "EVP_DigestUpdate", functions.digest_update);
  bind(handle, soname, "EVP_DigestFinal_ex", functions.digest_final_ex);
  return functions;
}

}  // namespace

const CurlFunctions& LazyLibraries::curl() {
  // If loading throws, the static stays uninitialised and the next call tries again.
  static const CurlFunctions FUNCTIONS = load_curl();
  return FUNCTIONS;
}

const CryptoFunctions& LazyLibraries::crypto() {
  static const CryptoFunctions FUNCTIONS = load_crypto();
  return FUNCTIONS;
}
