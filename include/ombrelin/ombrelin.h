/* Ombrelin: ActiveSync, Autodiscover, CalDAV, CardDAV, GroupDAV, WebCal, WebDAV, HTTPMail and
 * SyncML on a mail server's file-based store. This is the whole interface; it is valid C and C++.
 *
 * The library has no listener. A host accepts a connection, reads one whole HTTP request, and:
 *
 *     char* response;
 *     uint32_t length;
 *     int32_t result = ProcessHTTPMessage(request, request_length, &response, &length,
 *                                         OnAnswerReady, &connection);
 *     if (result == OMBRELIN_PENDING)
 *       park the connection under the id in `response`;
 *     else
 *       send `length` bytes of `response`, then close the connection unless the answer
 *       says "Connection: Keep-Alive";
 *     FreeHTTPResponse(response);
 *
 * ProcessHTTPMessageInParts does the same without copying a large body, such as a file, into the
 * answer's buffer. BeginHTTPMessage takes a request before its body, which the host then hands over
 * as it reads it, so that a large upload is stored as it comes instead of being held whole.
 *
 * Settings come from the file that the environment variable OMBRELIN_SETTINGS names.
 * All text is 8-bit. No exception leaves these functions, and none may leave a callback. Unless
 * said otherwise, any thread may call any of them at any time.
 */
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define OMBRELIN_API __attribute__((visibility("default")))
#else
#define OMBRELIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Results of ProcessHTTPMessage. Only OMBRELIN_PENDING changes what a host does: with every other
 * value, listed here or not, the response is an HTTP message that already says what went wrong. */
enum {
  OMBRELIN_FAILED = 0,           /**< A bad request, or an error inside the library. */
  OMBRELIN_HANDLED = 1,          /**< Answered, whatever the HTTP status. */
  OMBRELIN_NOT_HANDLED = 2,      /**< No protocol claimed the request; answered with 400. */
  OMBRELIN_FORBIDDEN = 4,        /**< Answered with 403. */
  OMBRELIN_NOT_IMPLEMENTED = 5,  /**< Answered with 503. */
  OMBRELIN_HANDLED_BINARY = 10,  /**< Answered; the body is binary multipart data. */
  OMBRELIN_PENDING = 11,         /**< The response is an id; the answer comes later. */
  OMBRELIN_LOGIN_REQUIRED = 401, /**< Answered with a 401 challenge. */
  OMBRELIN_NOT_SUPPORTED = 501   /**< Answered with 501. */
};

/** What only the host knows about a request. Any text may be null; all are copied by the call. */
typedef struct OmbrelinConnection {
  /** The socket's peer as "192.0.2.7" or "2001:db8::7": no port, no "::ffff:" in front, and never
   * taken from a header. Without it the country filter and the abuse register do nothing. */
  const char* ClientAddress;
  /** The local address that the client connected to, for the W3C log. */
  const char* ServerAddress;
  /** This server's name, for the W3C log and spooled messages. */
  const char* ServerName;
  /** Names the connection in logs and status files, so no two open connections should share one.
   * It is never used as a socket. With 0 the calling thread's id stands in. */
  int64_t ConnectionId;
} OmbrelinConnection;

/** Tells the host that the answer to a pending request is ready.
 *
 * An ActiveSync Ping, or a Sync that waits, makes ProcessHTTPMessage return OMBRELIN_PENDING with
 * an id (32 hexadecimal digits) in place of an HTTP message. When a folder changes, the wait runs
 * out, a newer request supersedes it or the library shuts down, this is called once with that id.
 *
 * - Fetch the answer with GetEventResponseData *inside* the call. It is discarded on return.
 * - The call comes on a thread of the library, or on a host thread that is inside another call to
 *   it, and can come *before* ProcessHTTPMessage has returned the id. Keep an answer whose id is
 *   not known yet until its request returns.
 * - Other waits are held up meanwhile: do not block, and call nothing in the library but
 *   GetEventResponseData, FreeHTTPResponse and DebugMessage.
 * - Return 1 when the answer is on its way, and 0 when the client has gone. After 0 the library
 *   does not count the changes in the answer as delivered. */
typedef int32_t (*OmbrelinResponseHandler)(const char* Id);

/** Receives the text of a change notification for a subscribed mailbox, on a thread of the
 * library. The text is valid during the call. The result is ignored. */
typedef int32_t (*OmbrelinSubscriberHandler)(const char* Notification);

/** Loads the settings, opens the logs and starts the library's services. Runs once until
 * Ombrelin_Uninit; a caller that arrives meanwhile waits. The first request does it for a host that
 * does not. `InstanceName` (may be null) tells several hosts on one server apart.
 * Returns 1, or 0 when start-up failed, which one line on standard error explains. */
OMBRELIN_API int32_t Ombrelin_Init(const char* InstanceName);

/** Ends pending requests, stops the services and closes the logs. Call it when no request is
 * running, and while the response handler can still be called. Returns 1. */
OMBRELIN_API int32_t Ombrelin_Uninit(void);

/** Answers one HTTP request.
 *
 * `Request` holds `RequestLength` bytes and need not be terminated: the request line, the header
 * lines, an empty line and the whole body. The host undoes chunked transfer coding first. A header
 * block of more than 4095 bytes counts as none.
 *
 * `*Response` receives a buffer of `*ResponseLength` bytes and a terminating zero, which the host
 * releases with FreeHTTPResponse. It holds a complete HTTP message, which may contain zero bytes,
 * or the id of a pending request. An answer that says "Connection: Keep-Alive" (only where the
 * request allowed it) leaves the connection open for the next request, and every other answer
 * closes it; when the length is 0 there is nothing to send first. `*Response` is null only when
 * memory ran out.
 *
 * `Handler` is called for a pending request; with null, such a request waits inside this call.
 * `MessageCommandPtr` may be null. Returns one of the results above. */
OMBRELIN_API int32_t ProcessHTTPMessage(const char* Request, uint32_t RequestLength, char** Response,
                                        uint32_t* ResponseLength, OmbrelinResponseHandler Handler,
                                        const OmbrelinConnection* MessageCommandPtr);

/** An answer in two parts, so that a body that the library already holds, such as a file, reaches
 * the socket without being copied. Send `TextLength` bytes of `Text`, then `BodyLength` bytes of
 * `Body`; both are part of one HTTP message, and `Body` must not be changed. */
typedef struct OmbrelinAnswer {
  char* Text; /**< as the buffer of ProcessHTTPMessage, less the body when `Body` is set */
  uint32_t TextLength;
  const char* Body; /**< null when the whole answer is in `Text` */
  uint64_t BodyLength;
  void* Shared; /**< the library's hold on `Body`; FreeHTTPAnswer lets it go */
} OmbrelinAnswer;

/** Answers one HTTP request as ProcessHTTPMessage does, into `*Answer`, which the host releases
 * with FreeHTTPAnswer once it has sent both parts. For a pending request `Text` holds the id.
 * `Text` is null only when memory ran out. Returns one of the results above. */
OMBRELIN_API int32_t ProcessHTTPMessageInParts(const char* Request, uint32_t RequestLength, OmbrelinAnswer* Answer,
                                               OmbrelinResponseHandler Handler,
                                               const OmbrelinConnection* MessageCommandPtr);

/** Releases what ProcessHTTPMessageInParts put into `*Answer`, and empties it; null is fine.
 * Returns 1. */
OMBRELIN_API int32_t FreeHTTPAnswer(OmbrelinAnswer* Answer);

/** Checks the login of a request before its body is read, so that a host need hold a large body
 * only for a caller whom a login vouches for.
 *
 * `Header` holds `HeaderLength` bytes: the request line, the header lines and the empty line that
 * ends them, without the body. Returns 1 when the body may follow: read it, and pass the whole
 * request to ProcessHTTPMessage, which checks the login again. Otherwise returns 0, and
 * `*Response` receives the answer to send in place of reading the body, as from
 * ProcessHTTPMessage: a challenge, an answer that needs no body, or 413 where no login can be
 * checked before the body (a SyncML login is inside its message). `*Response` is null only when
 * memory ran out. `Connection` may be null. */
OMBRELIN_API int32_t CheckHTTPLogin(const char* Header, uint32_t HeaderLength, char** Response,
                                    uint32_t* ResponseLength, const OmbrelinConnection* Connection);

/** A request whose body the host hands over in pieces as it reads them; see BeginHTTPMessage. */
typedef struct OmbrelinRequest OmbrelinRequest;

/** Begins a request whose body has not been read yet, and checks its login first, as CheckHTTPLogin
 * does, so that a body need be read only for a caller whom a login vouches for.
 *
 * `Header` holds `HeaderLength` bytes: the request line, the header lines and the empty line that
 * ends them, without the body. A body in chunked transfer coding is handed over decoded, and the
 * header then needs no "Content-Length:".
 *
 * Returns the request when the body may follow: the host hands each piece of it, in order, to
 * AddHTTPMessageBody, and once it has come whole gets the answer from EndHTTPMessageInParts; a body
 * that does not come whole goes to CancelHTTPMessage instead. Where the body is a file for the file
 * area, the library stores it as it comes, and only the answer decides whether it is kept. Returns
 * null otherwise, with `*Response` and `*ResponseLength` as from CheckHTTPLogin: the answer to send
 * in place of reading the body; `*Response` is null only when memory ran out. `Connection` may be
 * null. The calls for one request come one at a time, from any thread. */
OMBRELIN_API OmbrelinRequest* BeginHTTPMessage(const char* Header, uint32_t HeaderLength, char** Response,
                                               uint32_t* ResponseLength, const OmbrelinConnection* Connection);

/** Hands over the next `PieceLength` bytes of the body. A failure to store them, such as a full
 * disk, is answered by EndHTTPMessageInParts. Returns 1, or 0 for a null `Request` and when memory
 * ran out, after which the request can only be cancelled. */
OMBRELIN_API int32_t AddHTTPMessageBody(OmbrelinRequest* Request, const char* Piece, uint32_t PieceLength);

/** Answers the request, now that its whole body has come, as ProcessHTTPMessageInParts does, into
 * `*Answer`, and releases `Request`. Returns one of the results above. */
OMBRELIN_API int32_t EndHTTPMessageInParts(OmbrelinRequest* Request, OmbrelinAnswer* Answer,
                                           OmbrelinResponseHandler Handler);

/** Releases a request whose body did not come whole, as when the client went or ran out of time:
 * nothing of it is kept and nothing is answered. Null is fine. Returns 1. */
OMBRELIN_API int32_t CancelHTTPMessage(OmbrelinRequest* Request);

/** Copies the complete HTTP answer of the pending request `Id` into a buffer as ProcessHTTPMessage
 * does. Call it from inside the response handler. `Flags` is not used.
 * Returns 1, or 0 with the outputs untouched when the id is unknown. */
OMBRELIN_API int32_t GetEventResponseData(const char* Id, char** Response, uint32_t* ResponseLength, uint32_t Flags);

/** Releases a buffer from ProcessHTTPMessage or GetEventResponseData; null is fine. Returns 1. */
OMBRELIN_API int32_t FreeHTTPResponse(char* Response);

/** Runs the loop that watches pending requests on the caller's thread, until the library shuts
 * down. A host need not call it: the first pending request starts a thread for it. Returns 1. */
OMBRELIN_API int32_t GlobalPingingThreadFunction(void);

/** Checks every pending request once on the caller's thread and answers those that are due, or all
 * of them when `FinaliseAll` is not 0. From then on the library starts no watching thread of its
 * own, so a host that calls this goes on calling it. Returns 1; after an error 0, where the setting
 * "IIS Exception Mode" is not 1. */
OMBRELIN_API int32_t GlobalProcessPingList(int32_t FinaliseAll);

/** Sets the callback for subscribed mailboxes; null removes it. Returns 1. */
OMBRELIN_API int32_t InitializeSubscriptions(OmbrelinSubscriberHandler Handler);

/** Enters this host in the mailbox's activity file, so that the server's other services tell it of
 * changes. `InstanceName` may be null; `Flags` is not used. Returns 1. */
OMBRELIN_API int32_t RegisterSubscriber(const char* Mailbox, const char* Postoffice, const char* InstanceName,
                                        uint32_t Flags);

/** Removes the entry that RegisterSubscriber made with the same arguments. Returns 1. */
OMBRELIN_API int32_t DeregisterSubscriber(const char* Mailbox, const char* Postoffice, const char* InstanceName,
                                          uint32_t Flags);

/** Writes `Text` to the library's debug log. The caller supplies the line end. */
OMBRELIN_API void DebugMessage(const char* Text);

#ifdef __cplusplus
}
#endif
