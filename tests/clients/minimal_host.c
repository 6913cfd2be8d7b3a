/* The smallest host there can be: it passes one request to the library and prints the answer. */
#include <ombrelin/ombrelin.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char* request = "GET /.well-known/caldav HTTP/1.1\r\nHost: localhost\r\n\r\n";
  const OmbrelinConnection connection = {"192.0.2.7", "127.0.0.1", "localhost", 1};
  char* response;
  uint32_t length;
  int32_t result;

  if (!Ombrelin_Init("minimal")) return 1;
  result = ProcessHTTPMessage(request, (uint32_t)strlen(request), &response, &length, NULL, &connection);
  fwrite(response, 1, length, stdout);
  FreeHTTPResponse(response);
  Ombrelin_Uninit();
  return result == OMBRELIN_HANDLED ? 0 : 1;
}
