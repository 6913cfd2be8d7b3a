/* Preloaded into the packaged SyncEvolution, which hands libcurl null read and write callbacks and so crashes on its
 * first POST. This points them at the transport agent's own handlers, which take the agent (curl's user data), the
 * buffer and its length. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stddef.h>

enum { kWriteFunction = 20011, kReadFunction = 20012 };

typedef size_t (*AgentHandler)(void* agent, void* buffer, size_t length);
typedef int (*SetOption)(void* handle, int option, ...);

static AgentHandler Handler(const char* name) { return (AgentHandler)dlsym(RTLD_DEFAULT, name); }

static size_t WriteData(char* buffer, size_t size, size_t count, void* agent) {
  return Handler("_ZN7SyncEvo18CurlTransportAgent9writeDataEPvm")(agent, buffer, size * count);
}

static size_t ReadData(char* buffer, size_t size, size_t count, void* agent) {
  return Handler("_ZN7SyncEvo18CurlTransportAgent8readDataEPvm")(agent, buffer, size * count);
}

int curl_easy_setopt(void* handle, int option, ...) {
  va_list arguments;
  va_start(arguments, option);
  void* value = va_arg(arguments, void*);
  va_end(arguments);
  const SetOption original = (SetOption)dlsym(RTLD_NEXT, "curl_easy_setopt");
  if (option == kWriteFunction) value = (void*)WriteData;
  if (option == kReadFunction) value = (void*)ReadData;
  return original(handle, option, value);
}
