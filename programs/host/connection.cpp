#include "host/connection.h"

#include <algorithm>
#include <array>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/range/iterator_range.hpp>

#include "host/answer_text.h"
#include "host/pending_answers.h"
#include "ombrelin/ombrelin.h"

namespace ombrelin::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using asio::awaitable;
using asio::use_awaitable;
using Clock = asio::steady_timer::clock_type;
using Parser = http::request_parser<http::string_body>;

constexpr size_t kLeastRead = 1 << 10;
constexpr size_t kSmallestRead = 4 << 10;
constexpr size_t kLargestRead = 256 << 10;
constexpr size_t kLargestPiece = 1 << 20;  ///< of a body that the library stores as it comes
constexpr std::chrono::seconds kLingerTime(2);
constexpr std::chrono::seconds kRefusalLinger(1);
constexpr int kMostRefusing = 256;  ///< refused clients given time to read why; the rest are closed at once
constexpr double kLeastFirstHeaderShare = 0.1;
constexpr std::string_view kConnectionClose = "Connection: close\r\n";

/// A request that is answered before it has come whole.
struct Refusal {
  std::string Answer;
};

Refusal RefusalWith(std::string_view status) {
  return {"HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

// For a client over a cap: the host has room again as soon as a request ends, or a stranger's time runs out.
constexpr std::string_view kCrowded =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The codings that "Transfer-Encoding" lines name, in order, without their parameters.
std::vector<std::string_view> TransferCodings(const Parser::value_type& request) {
  std::vector<std::string_view> codings;
  for (const auto& field : boost::make_iterator_range(request.equal_range(http::field::transfer_encoding))) {
    std::string_view rest = field.value();
    while (!rest.empty()) {
      const size_t comma = std::min(rest.find(','), rest.size());
      std::string_view coding = rest.substr(0, std::min(rest.find(';'), comma));
      rest.remove_prefix(std::min(comma + 1, rest.size()));
      while (coding.starts_with(' ') || coding.starts_with('\t')) coding.remove_prefix(1);
      while (coding.ends_with(' ') || coding.ends_with('\t')) coding.remove_suffix(1);
      if (!coding.empty()) codings.push_back(coding);
    }
  }
  return codings;
}

// A body whose last coding is not chunked has no length that can be known, so the connection's framing is lost
// with it; a coding before chunked is one that the host does not undo.
std::optional<Refusal> RefusalOfCodings(const Parser::value_type& request) {
  const std::vector<std::string_view> codings = TransferCodings(request);
  if (request.count(http::field::transfer_encoding) == 0) return std::nullopt;
  const auto is_chunked = [](std::string_view coding) { return beast::iequals(coding, "chunked"); };
  if (request.version() < 11 || codings.empty() || !is_chunked(codings.back()) ||
      std::ranges::count_if(codings, is_chunked) > 1) {
    return RefusalWith("400 Bad Request");
  }
  if (codings.size() > 1) return RefusalWith("501 Not Implemented");
  return std::nullopt;
}

Refusal RefusalFor(beast::error_code error) {
  if (error == http::error::header_limit) return RefusalWith("431 Request Header Fields Too Large");
  if (error == http::error::body_limit) return RefusalWith("413 Content Too Large");
  return RefusalWith("400 Bad Request");
}

std::string AddressText(const asio::ip::address& address) {
  const bool is_mapped = address.is_v6() && address.to_v6().is_v4_mapped();
  return is_mapped ? make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string() : address.to_string();
}

// The request line and the fields, less those about the transfer, which ends here.
std::string HeaderText(const Parser::value_type& request) {
  std::string text(request.method_string());
  text.append(" ").append(request.target()).append(request.version() == 10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
  for (const auto& field : request) {
    if (field.name() == http::field::transfer_encoding || field.name() == http::field::expect) continue;
    text.append(field.name_string()).append(": ").append(field.value()).append("\r\n");
  }
  return text;
}

/// One place among those that `Taken` counts, held while it lives; `Number` says how many were taken with it.
struct Place {
  explicit Place(std::atomic<int>& taken) : Taken(taken), Number(++taken) {}
  ~Place() { --Taken; }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  std::atomic<int>& Taken;
  const int Number;
};

/// What the library is told about the connection.
struct Peer {
  std::string Client;
  std::string Server;
  int64_t Id;

  OmbrelinConnection Record(const Site& site) const { return {Client.c_str(), Server.c_str(), site.Name.c_str(), Id}; }
};

struct LibraryAnswer {
  bool Pending = false;
  bool LoggedIn = false;  ///< known only where it was asked
  AnswerText Text;        ///< the id while pending
};

using LibraryText = std::unique_ptr<char, int32_t (*)(char*)>;
using LibraryRequest = std::unique_ptr<OmbrelinRequest, int32_t (*)(OmbrelinRequest*)>;

/// A request as it is handed to the library: whole, or a header whose body the library took as it came.
struct Request {
  std::string Text;  ///< the header alone where `Arriving` took the body
  LibraryRequest Arriving{nullptr, CancelHTTPMessage};
  bool HasLogin = false;  ///< It names credentials.
};

// Whether a login vouches for the request. Asked again once it is answered, where the credentials are then found in
// the library's cache, so that a wrong password is not counted twice.
bool LoginVouches(std::string_view request) {
  const size_t header_end = request.find("\r\n\r\n");
  if (header_end == std::string_view::npos) return false;
  char* data = nullptr;
  uint32_t length = 0;
  const int32_t vouched =
      CheckHTTPLogin(request.data(), static_cast<uint32_t>(header_end + 4), &data, &length, nullptr);
  FreeHTTPResponse(data);
  return vouched == 1;
}

bool IsChallenge(std::string_view answer) { return answer.substr(0, 13).ends_with(" 401 "); }

/// The library's answer goes to the socket as it is: a file that it holds is not copied on the way. With `ask_login`,
/// the answer also tells whether a login vouched for the request.
LibraryAnswer AskLibrary(Request& request, const OmbrelinConnection& connection, bool ask_login) {
  OmbrelinAnswer answer = {};
  const int32_t result =
      request.Arriving ? EndHTTPMessageInParts(request.Arriving.release(), &answer, OnAnswerReady)
                       : ProcessHTTPMessageInParts(request.Text.data(), static_cast<uint32_t>(request.Text.size()),
                                                   &answer, OnAnswerReady, &connection);
  if (!answer.Text) return {.Text = AnswerText(RefusalWith("500 Internal Server Error").Answer)};
  LibraryAnswer asked = {.Pending = result == OMBRELIN_PENDING, .Text = AnswerText(answer)};
  // Only a login can wait for its answer.
  asked.LoggedIn = asked.Pending || (ask_login && !IsChallenge(asked.Text.View()) && LoginVouches(request.Text));
  return asked;
}

/// The request that takes the body as it is read, once the header's login lets it come; else the answer to send in
/// place of reading the body.
struct Begun {
  LibraryRequest Request{nullptr, CancelHTTPMessage};
  std::optional<Refusal> Refused;
};

Begun AskLibraryToBegin(const std::string& header, const OmbrelinConnection& connection) {
  char* data = nullptr;
  uint32_t length = 0;
  Begun begun;
  begun.Request.reset(
      BeginHTTPMessage(header.data(), static_cast<uint32_t>(header.size()), &data, &length, &connection));
  if (begun.Request) return begun;
  const LibraryText owned(data, FreeHTTPResponse);
  begun.Refused = data ? Refusal{std::string(data, length)} : RefusalWith("500 Internal Server Error");
  return begun;
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, std::string client, Site& site)
      : site_(site), peer_{.Client = std::move(client)}, socket_(std::move(socket)) {}

  asio::any_io_executor Executor() { return socket_.get_executor(); }

  const std::string& Client() const { return peer_.Client; }

  /// Closes the connection soon, from any thread, to make room for another.
  ConnectionCaps::LetGo LetGo() {
    return [weak = weak_from_this(), executor = Executor()] {
      asio::post(executor, [weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->let_go_ = true;
        beast::error_code ignored;
        self->socket_.cancel(ignored);
      });
    };
  }

  // Any failure of the transport throws, and so simply ends the connection.
  awaitable<void> Run(ConnectionCaps::Seat seat) {
    seat_ = std::move(seat);
    peer_.Server = site_.Address.empty() ? AddressText(socket_.local_endpoint().address()) : site_.Address;
    peer_.Id = ++site_.LastConnectionId;
    // For the connection's whole life, parked and closing too: a read or a write that cannot end at once says so, and
    // is then waited for.
    socket_.non_blocking(true);
    first_header_by_ = Clock::now() + FirstHeaderTime();
    StartRequestTime();
    site_.Caps.MayLetGo(seat_, true);
    if (site_.Tls) {
      co_await AwaitBytes();
      co_await ShakeHands();
    }
    bool refused = false;
    do {
      Request request;
      std::optional<Refusal> refusal;
      try {
        request = co_await ReadRequest();
      } catch (const Refusal& reason) {
        refusal = reason;
      }
      Gate::Pass unanswered = site_.Unanswered.Enter();
      refused = refusal.has_value();
      AnswerText answer(refused ? std::move(refusal->Answer) : std::string());
      if (!refused) answer = co_await Answer(std::move(request));
      if (parked_) co_return Park(std::move(unanswered));
      if (!co_await Write(answer)) break;
    } while (co_await AwaitNextRequest());
    co_await Close(refused);
  }

  /// For a client over the caps, which nobody could make room for: it is told so, and given a moment to read it.
  /// Through TLS nothing can be said before a handshake, which is not worth its cost here: it is closed.
  awaitable<void> Refuse() {
    if (site_.Tls) co_return;
    const Place lingering(site_.Refusing);
    beast::error_code error;
    socket_.non_blocking(true, error);
    socket_.write_some(asio::buffer(kCrowded), error);
    socket_.shutdown(asio::socket_base::shutdown_send, error);
    if (error || lingering.Number > kMostRefusing) co_return;
    Allow(kRefusalLinger);
    ArmTimer();
    std::array<char, 512> ignored;
    while (!timed_out_) co_await socket_.async_read_some(asio::buffer(ignored), use_awaitable);
  }

 private:
  // When the time is up, whatever is being waited for fails. A later end only moves the deadline: the timer, set for
  // the earlier one, looks again when it fires, so that the many extensions of a request cost no system call each.
  void AllowUntil(Clock::time_point end) {
    timed_out_ = false;
    deadline_ = end;
  }

  // The timer is set only once the connection waits: a client whose request has come and who closes after the answer
  // costs no timer, nor the wake-up of another thread for its cancellation.
  void ArmTimer() {
    if (deadline_ == Clock::time_point::max()) return;
    if (!timer_waits_ || timer_->expiry() > deadline_) WakeAt(deadline_);
  }

  // A connection that no longer waits for a time lets its timer lapse.
  void WakeAt(Clock::time_point time) {
    if (!timer_) timer_.emplace(Executor());
    timer_waits_ = true;
    timer_->expires_at(time);
    timer_->async_wait([weak = weak_from_this()](beast::error_code cancelled) {
      const auto self = weak.lock();
      if (cancelled || !self) return;
      if (self->deadline_ == Clock::time_point::max()) {
        self->timer_waits_ = false;
        return;
      }
      if (self->deadline_ > Clock::now()) return self->WakeAt(self->deadline_);
      self->timer_waits_ = false;
      self->timed_out_ = true;
      self->socket_.cancel(cancelled);
    });
  }

  void Disallow() { deadline_ = Clock::time_point::max(); }

  void Allow(std::chrono::seconds time) { AllowUntil(Clock::now() + time); }

  void AllowIdleTime() { Allow(std::chrono::seconds(site_.Options.IdleSeconds)); }

  // A request has a fixed time to come whole, and earns more with each byte, so that a client that trickles its
  // bytes cannot hold its connection for ever, while one that sends at the least rate is never cut off.
  void AllowRequestTime() {
    const std::chrono::duration<double> earned(static_cast<double>(received_) / site_.Options.MinUploadRate);
    const Clock::time_point end = request_start_ + std::chrono::seconds(site_.Options.RequestSeconds) +
                                  std::chrono::duration_cast<Clock::duration>(earned);
    AllowUntil(first_header_by_ ? std::min(end, *first_header_by_) : end);
  }

  // A new connection has a short time for its first header, and the fuller the host, the shorter: strangers that
  // send nothing then hold their places for less time than they take to fill them again.
  Clock::duration FirstHeaderTime() const {
    const double share_free = std::clamp(1 - site_.Caps.Fill(), kLeastFirstHeaderShare, 1.0);
    const std::chrono::duration<double> time(site_.Options.HeaderSeconds * share_free);
    return std::chrono::duration_cast<Clock::duration>(time);
  }

  void StartRequestTime() {
    request_start_ = Clock::now();
    received_ = input_.size();
    skipped_ = 0;
    AllowRequestTime();
  }

  /// The time from which ResumeRequestTime gives the request back what it waited.
  Clock::time_point PauseRequestTime() {
    Disallow();
    return Clock::now();
  }

  void ResumeRequestTime(Clock::time_point paused) {
    request_start_ += Clock::now() - paused;
    AllowRequestTime();
  }

  awaitable<void> ShakeHands() {
    ArmTimer();
    tls_ = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(socket_, *site_.Tls);
    co_await tls_->async_handshake(asio::ssl::stream_base::server, use_awaitable);
  }

  // A connection that waits holds no buffer: on plain HTTP, the system says when bytes have come. Through TLS, the
  // stream may hold bytes that the socket no longer shows.
  awaitable<void> AwaitBytes() {
    beast::error_code error;
    if (tls_ || socket_.available(error) > 0) co_return;
    ArmTimer();
    co_await socket_.async_wait(asio::socket_base::wait_read, asio::redirect_error(use_awaitable, error));
    if (let_go_) throw Refusal{std::string(kCrowded)};
    if (timed_out_) throw RefusalWith("408 Request Timeout");
    if (error) throw beast::system_error(error);
  }

  awaitable<size_t> ReadSome(asio::mutable_buffer space, beast::error_code& error) {
    ArmTimer();
    auto token = asio::redirect_error(use_awaitable, error);
    return tls_ ? tls_->async_read_some(space, token) : socket_.async_read_some(space, token);
  }

  // A request that has come is taken at once: an asynchronous read that could end at once would still go round the
  // network's queue, often to another thread, and that costs a short request more than the read.
  awaitable<size_t> ReadSomeNow(asio::mutable_buffer space, beast::error_code& error) {
    if (tls_) co_return co_await ReadSome(space, error);
    const size_t read = socket_.read_some(space, error);
    if (error != asio::error::would_block) co_return read;
    co_return co_await ReadSome(space, error);
  }

  // RFC 9112 2.2: empty lines before a request line are passed over; a lone CR waits for its LF. They count
  // towards the header's limit.
  void SkipEmptyLines(beast::flat_buffer& input) {
    while (input.size() > 0) {
      const std::string_view text(static_cast<const char*>(input.data().data()), input.size());
      const size_t line = text.starts_with("\r\n") ? 2 : text.starts_with('\n') ? 1 : 0;
      if (line == 0) break;
      input.consume(line);
      skipped_ += line;
    }
    if (skipped_ > site_.Options.MaxHeaderSize) throw RefusalFor(http::error::header_limit);
  }

  // Lets the parser take one step, reading as much as that needs.
  awaitable<void> Parse(Parser& parser, beast::flat_buffer& input) {
    while (true) {
      beast::error_code error = http::error::need_more;
      if (!parser.got_some()) SkipEmptyLines(input);
      if (input.size() > 0) input.consume(parser.put(input.data(), error));
      if (!error) co_return;
      if (error != http::error::need_more) throw RefusalFor(error);

      // A chunk's own header or trailer that never ends must not fill the memory.
      if (input.size() > site_.Options.MaxHeaderSize) throw RefusalFor(http::error::header_limit);
      if (input.size() == 0) co_await AwaitBytes();
      // As much as has come, within what the request still needs: a slow client is given no large buffer.
      const uint64_t needed =
          parser.is_header_done() ? parser.content_length_remaining().value_or(kLargestRead) : kSmallestRead;
      beast::error_code unknown;
      const size_t arrived = socket_.available(unknown);
      const size_t wanted = std::clamp<uint64_t>(std::min<uint64_t>(needed, arrived), kLeastRead, kLargestRead);
      if (!timed_out_ && !let_go_) {
        // A header that has come is taken at once, as a kept connection's is; a body is read in turn with the others.
        size_t read = 0;
        if (arrived > 0 && !parser.is_header_done()) {
          read = co_await ReadSomeNow(input.prepare(wanted), error);
        } else {
          read = co_await ReadSome(input.prepare(wanted), error);
        }
        input.commit(read);
        received_ += read;
      }
      if (let_go_) throw Refusal{std::string(kCrowded)};
      if (timed_out_) throw RefusalWith("408 Request Timeout");
      if (error) throw beast::system_error(error);
      AllowRequestTime();
    }
  }

  // A large body, or one of a length not known, goes to the library as it is read, once the header's login lets it
  // come; a small one is read into the text after the header, so that it is not copied again.
  awaitable<Request> ReadRequest() {
    Parser parser;
    parser.header_limit(site_.Options.MaxHeaderSize);
    parser.body_limit(site_.Options.MaxBodySize);
    while (!parser.is_header_done()) co_await Parse(parser, input_);
    if (first_header_by_) {
      first_header_by_.reset();
      AllowRequestTime();
    }
    keep_alive_asked_ = parser.keep_alive();
    if (auto refusal = RefusalOfCodings(parser.get())) throw *std::move(refusal);

    // Taken now, so that a trailer cannot add fields.
    std::string text = HeaderText(parser.get());
    Request request;
    request.HasLogin = parser.get().count(http::field::authorization) > 0;
    if (NeedsLoginFirst(parser)) request.Arriving = co_await BeginRequest(text + "\r\n");
    if (!parser.is_done() && beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      const Clock::time_point paused = PauseRequestTime();
      co_await WriteAll(std::array{asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n"))});
      ResumeRequestTime(paused);
    }
    text.append("\r\n");
    if (request.Arriving) {
      co_await HandOverBody(parser, request.Arriving.get());
    } else {
      // A stranger's body grows as it comes, so that announcing one costs nothing.
      if (proven_) text.reserve(text.size() + parser.content_length().value_or(0));
      parser.get().body() = std::move(text);
      while (!parser.is_done()) co_await Parse(parser, input_);
      text = std::move(parser.get().body());
    }
    request.Text = std::move(text);
    co_return request;
  }

  // Pieces of up to a megabyte, and none kept: the parser's room for the whole body is given back first. A piece
  // takes in what has already come, so that handing it to a worker costs little beside storing it.
  awaitable<void> HandOverBody(Parser& parser, OmbrelinRequest* request) {
    std::string& piece = parser.get().body();
    std::string().swap(piece);
    piece.reserve(std::min<uint64_t>(kLargestPiece, parser.content_length_remaining().value_or(kLargestPiece)));
    while (!parser.is_done()) {
      co_await Parse(parser, input_);
      beast::error_code unknown;
      const bool more_at_hand = input_.size() > 0 || socket_.available(unknown) > 0;
      if (!parser.is_done() && more_at_hand && piece.size() + kLargestRead <= kLargestPiece) continue;
      if (!piece.empty() && !co_await AddPiece(request, piece)) throw RefusalWith("500 Internal Server Error");
      piece.clear();
    }
  }

  // Encoding and writing a piece, and the disk's pauses, hold every connection of the thread that does it: a piece is
  // stored on the network's thread only while nothing else is in the library there, and otherwise on a worker, so
  // that many large uploads are neither held to the network's few threads nor keep them from reading.
  awaitable<bool> AddPiece(OmbrelinRequest* request, std::string_view piece) {
    const auto add = [&] {
      return AddHTTPMessageBody(request, piece.data(), static_cast<uint32_t>(piece.size())) != 0;
    };
    {
      const Place seat(site_.OnNetwork);
      if (seat.Number <= 1) co_return add();
    }
    const auto on_worker = [&]() -> awaitable<bool> { co_return add(); };
    co_return co_await asio::co_spawn(site_.Workers, on_worker(), use_awaitable);
  }

  bool NeedsLoginFirst(const Parser& parser) const {
    if (parser.is_done()) return false;
    return parser.chunked() || parser.content_length().value_or(0) > site_.Options.MaxBodyBeforeLogin;
  }

  // The time that the library takes is not the client's.
  awaitable<LibraryRequest> BeginRequest(std::string header) {
    const Clock::time_point paused = PauseRequestTime();
    const OmbrelinConnection connection = peer_.Record(site_);
    const Gate::Pass in_library = site_.InLibrary.Enter();
    if (!in_library) throw RefusalWith("503 Service Unavailable");
    const auto ask = [&]() -> awaitable<Begun> { co_return AskLibraryToBegin(header, connection); };
    site_.Caps.MayLetGo(seat_, false);
    Begun begun = co_await asio::co_spawn(site_.Workers, ask(), use_awaitable);
    if (begun.Refused) {
      site_.Caps.MayLetGo(seat_, !proven_);
      throw *std::move(begun.Refused);
    }
    proven_ = true;  // the login let the body come
    ResumeRequestTime(paused);
    co_return std::move(begun.Request);
  }

  awaitable<AnswerText> Answer(Request request) {
    Disallow();
    // When thousands of phones come at once, their requests wait for the library side by side; each connection's
    // read buffer, held until then, would leave a hole between what the waits keep.
    if (input_.size() == 0) input_.shrink_to_fit();
    const OmbrelinConnection connection = peer_.Record(site_);

    const Gate::Pass in_library = site_.InLibrary.Enter();
    if (!in_library) co_return AnswerText(RefusalWith("503 Service Unavailable").Answer);
    site_.Caps.MayLetGo(seat_, false);
    // Only a connection that stays open needs to be known by its login.
    const bool ask_login = !proven_ && request.HasLogin && keep_alive_asked_;
    LibraryAnswer answer = co_await AskLibraryOnSomeThread(request, connection, ask_login);
    proven_ |= answer.LoggedIn;
    if (!answer.Pending) {
      site_.Caps.MayLetGo(seat_, !proven_);
      co_return std::move(answer.Text);
    }

    parked_ = true;
    AwaitAnswer(std::string(answer.Text.View()), LateAnswerReceiver());
    co_return AnswerText();
  }

  // Handing a request to a worker and its answer back costs a short request about as much as the library does, so a
  // few are answered on the network's thread that read them. The rest go to the workers: the network never waits for
  // more than those few.
  awaitable<LibraryAnswer> AskLibraryOnSomeThread(Request& request, const OmbrelinConnection& connection,
                                                  bool ask_login) {
    // A body stored as it came ends with its flush to the disk, which only a worker may wait for.
    if (!request.Arriving) {
      const Place seat(site_.OnNetwork);
      if (seat.Number <= site_.AnsweredOnNetwork) co_return AskLibrary(request, connection, ask_login);
    }
    const auto ask = [&]() -> awaitable<LibraryAnswer> { co_return AskLibrary(request, connection, ask_login); };
    co_return co_await asio::co_spawn(site_.Workers, ask(), use_awaitable);
  }

  AnswerReceiver LateAnswerReceiver() {
    return [weak = weak_from_this()](std::string answer) {
      auto self = weak.lock();
      if (!self) return false;
      const auto executor = self->Executor();
      asio::post(executor, [self = std::move(self), answer = std::move(answer)]() mutable {
        self->late_answer_ = std::move(answer);
        beast::error_code ignored;
        self->socket_.cancel(ignored);
        const auto executor = self->Executor();
        asio::co_spawn(executor, AnswerLate(std::move(self)), asio::detached);
      });
      return true;
    };
  }

  // Many connections wait at once, for minutes, so a parked one keeps no coroutine, request, buffer or timer: only what
  // it is and the wait for the client's bytes. Those are read as they come, as only that shows when the client goes.
  // Nothing that it may still send matters, so the reading passes by TLS, and the connection closes after the answer.
  void Park(Gate::Pass unanswered) {
    unanswered_ = std::move(unanswered);
    timer_.reset();  // a wait for a time that has ended is cancelled with it
    timer_waits_ = false;
    AwaitClientWhileParked();
  }

  // The handler holds the connection: one that returns without waiting again ends it, as the client has gone.
  void AwaitClientWhileParked() {
    socket_.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](beast::error_code error) {
      if (self->late_answer_ || error) return;
      std::array<char, 64> ignored;
      while (self->socket_.read_some(asio::buffer(ignored), error) > 0) continue;
      if (error == asio::error::would_block || error == asio::error::try_again) self->AwaitClientWhileParked();
    });
  }

  static awaitable<void> AnswerLate(std::shared_ptr<Connection> self) { co_await self->AnswerLate(); }

  awaitable<void> AnswerLate() {
    const Gate::Pass unanswered = std::move(unanswered_);
    const AnswerText answer(std::move(*late_answer_));
    co_await Write(answer);
    co_await Close(false);
  }

  /// Whether the connection may serve another request after this answer: when the client asked for that and the
  /// answer announces it. An answer that is the last says so, whatever its "Connection" line said.
  awaitable<bool> Write(const AnswerText& answer) {
    const std::string_view text = answer.View();
    const ConnectionLine line = FindConnectionLine(text);
    if (keep_alive_asked_ && line.KeepsAlive && !parked_) {
      co_await WriteAll(std::array{asio::buffer(text), asio::buffer(answer.Body())});
      co_return true;
    }
    co_await WriteAll(std::array{asio::buffer(text.substr(0, line.Begin)), asio::buffer(kConnectionClose),
                                 asio::buffer(text.substr(line.End)), asio::buffer(answer.Body())});
    co_return false;
  }

  template <typename Buffers>
  awaitable<void> WriteAll(const Buffers& buffers) {
    beast::buffers_suffix<Buffers> rest(buffers);
    while (beast::buffer_bytes(rest) > 0) {
      AllowIdleTime();
      // As with a read, what the system takes at once is written at once.
      if (!tls_) {
        beast::error_code error;
        const size_t written = socket_.write_some(rest, error);
        if (error && error != asio::error::would_block) throw beast::system_error(error);
        rest.consume(written);
        if (!error) continue;
      }
      ArmTimer();
      auto write = tls_ ? tls_->async_write_some(rest, use_awaitable) : socket_.async_write_some(rest, use_awaitable);
      rest.consume(co_await std::move(write));
    }
  }

  // The client has the idle time to begin its next request; one that closes or stays silent is let go.
  awaitable<bool> AwaitNextRequest() {
    if (input_.size() == 0) {
      AllowIdleTime();
      input_.shrink_to_fit();
      // A busy client's next request is mostly there already, and what the system says has come sizes the read.
      // One that had to be waited for is read in the least piece, which holds most requests; parsing asks for the
      // rest of a longer one.
      beast::error_code error;
      const size_t arrived = tls_ ? 0 : socket_.available(error);
      if (!tls_ && arrived == 0 && !error) {
        ArmTimer();
        co_await socket_.async_wait(asio::socket_base::wait_read, asio::redirect_error(use_awaitable, error));
      }
      if (error || timed_out_ || let_go_) co_return false;
      const size_t wanted = std::clamp<size_t>(arrived, kLeastRead, kLargestRead);
      input_.commit(co_await ReadSomeNow(input_.prepare(wanted), error));
      if (error || timed_out_ || let_go_) co_return false;
    }
    StartRequestTime();
    co_return true;
  }

  // Closing on unread bytes would reset the connection, and could take the answer with it.
  awaitable<void> Close(bool may_still_send) {
    // One that made room takes no more time: what it sent is read, so that closing does not reset it.
    if (let_go_) {
      beast::error_code ignored;
      socket_.shutdown(asio::socket_base::shutdown_send, ignored);
      std::array<char, 512> unread;
      while (socket_.read_some(asio::buffer(unread), ignored) > 0) continue;
      co_return;
    }
    if (tls_) {
      Allow(kLingerTime);
      ArmTimer();
      co_await tls_->async_shutdown(use_awaitable);
    }
    socket_.shutdown(asio::socket_base::shutdown_send);
    if (!may_still_send && socket_.available() == 0) co_return;
    Allow(kLingerTime);
    ArmTimer();
    std::string ignored(kSmallestRead, '\0');
    while (!timed_out_) co_await socket_.async_read_some(asio::buffer(ignored), use_awaitable);
  }

  Site& site_;
  ConnectionCaps::Seat seat_;
  Peer peer_;
  asio::ip::tcp::socket socket_;
  std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;  ///< only where it is TLS
  std::optional<asio::steady_timer> timer_;                         ///< made when the connection first waits for a time
  bool timer_waits_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timed_out_ = false;
  Clock::time_point request_start_;
  uint64_t received_ = 0;
  uint64_t skipped_ = 0;      ///< empty lines before the request line
  beast::flat_buffer input_;  ///< what came after the request being answered
  bool keep_alive_asked_ = false;
  bool parked_ = false;
  bool proven_ = false;                               ///< A login has vouched for a request on the connection.
  bool let_go_ = false;                               ///< to make room for another
  std::optional<Clock::time_point> first_header_by_;  ///< until the first header has come
  std::optional<std::string> late_answer_;
  Gate::Pass unanswered_;  ///< while parked
};

awaitable<void> Run(std::shared_ptr<Connection> connection, ConnectionCaps::Seat seat) {
  co_await connection->Run(std::move(seat));
}

awaitable<void> Refuse(std::shared_ptr<Connection> connection) { co_await connection->Refuse(); }

}  // namespace

void Serve(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& peer, Site& site) {
  const auto executor = socket.get_executor();
  auto connection = std::make_shared<Connection>(std::move(socket), AddressText(peer.address()), site);
  ConnectionCaps::Seat seat = site.Caps.Admit(connection->Client(), connection->LetGo());
  if (!seat) return asio::co_spawn(executor, Refuse(std::move(connection)), asio::detached);
  // Begun once the accept is done, and by the thread that accepted, as the next thing it does: the acceptor waits for
  // no client's first request, and no idle thread is woken for what this one is about to do.
  asio::defer(executor, [executor, connection = std::move(connection), seat = std::move(seat)]() mutable {
    asio::co_spawn(executor, Run(std::move(connection), std::move(seat)), asio::detached);
  });
}

}  // namespace ombrelin::host
