#include "host/connection.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "host/pending_answers.h"
#include "ombrelin/ombrelin.h"

namespace ombrelin::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using asio::awaitable;
using asio::use_awaitable;
using Parser = http::request_parser<http::string_body>;

constexpr size_t kSmallestRead = 4 << 10;
constexpr size_t kLargestRead = 256 << 10;
constexpr std::chrono::seconds kLingerTime(2);

/// A request that the host answers itself.
struct Refusal {
  std::string_view Status;

  std::string Answer() const {
    return "HTTP/1.1 " + std::string(Status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
};

Refusal RefusalFor(beast::error_code error) {
  if (error == http::error::header_limit) return {"431 Request Header Fields Too Large"};
  if (error == http::error::body_limit) return {"413 Content Too Large"};
  return {"400 Bad Request"};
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

struct LibraryAnswer {
  bool Pending = false;
  std::string Text;  ///< the id while pending
};

LibraryAnswer AskLibrary(const std::string& request, const OmbrelinConnection& connection) {
  char* data = nullptr;
  uint32_t length = 0;
  const int32_t result = ProcessHTTPMessage(request.data(), static_cast<uint32_t>(request.size()), &data, &length,
                                            OnAnswerReady, &connection);
  const std::unique_ptr<char, int32_t (*)(char*)> owned(data, FreeHTTPResponse);
  if (!data) return {.Text = Refusal{"500 Internal Server Error"}.Answer()};
  return {.Pending = result == OMBRELIN_PENDING, .Text = std::string(data, length)};
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, Site& site) : site_(site), socket_(std::move(socket)), timer_(Executor()) {}

  asio::any_io_executor Executor() { return socket_.get_executor(); }

  // Any failure of the transport throws, and so simply ends the connection.
  awaitable<void> Run() {
    if (site_.Tls) co_await ShakeHands();
    std::string request;
    std::optional<Refusal> refusal;
    try {
      request = co_await ReadRequest();
    } catch (const Refusal& reason) {
      refusal = reason;
    }
    const Gate::Pass unanswered = site_.Unanswered.Enter();
    std::string answer;
    if (refusal) {
      answer = refusal->Answer();
    } else {
      answer = co_await Answer(std::move(request));
    }
    co_await Write(answer);
    co_await Close(refusal.has_value());
  }

 private:
  // When the time is up, whatever is being waited for fails.
  void Allow(std::chrono::seconds time) {
    timed_out_ = false;
    timer_.expires_after(time);
    timer_.async_wait([weak = weak_from_this()](beast::error_code cancelled) {
      const auto self = weak.lock();
      if (cancelled || !self || self->timer_.expiry() > asio::steady_timer::clock_type::now()) return;
      self->timed_out_ = true;
      self->socket_.cancel(cancelled);
    });
  }

  void AllowIdleTime() { Allow(std::chrono::seconds(site_.Options.IdleSeconds)); }

  awaitable<void> ShakeHands() {
    AllowIdleTime();
    co_await tls_.emplace(socket_, *site_.Tls).async_handshake(asio::ssl::stream_base::server, use_awaitable);
  }

  awaitable<size_t> ReadSome(asio::mutable_buffer space, beast::error_code& error) {
    auto token = asio::redirect_error(use_awaitable, error);
    return tls_ ? tls_->async_read_some(space, token) : socket_.async_read_some(space, token);
  }

  // Lets the parser take one step, reading as much as that needs.
  awaitable<void> Parse(Parser& parser, beast::flat_buffer& input) {
    while (true) {
      beast::error_code error = http::error::need_more;
      if (input.size() > 0) input.consume(parser.put(input.data(), error));
      if (!error) co_return;
      if (error != http::error::need_more) throw RefusalFor(error);

      // A chunk's own header or trailer that never ends must not fill the memory.
      if (input.size() > site_.Options.MaxHeaderSize) throw RefusalFor(http::error::header_limit);
      if (parser.is_header_done()) AllowIdleTime();
      const size_t wanted =
          std::clamp<uint64_t>(parser.is_header_done() ? parser.content_length_remaining().value_or(kLargestRead) : 0,
                               kSmallestRead, kLargestRead);
      if (!timed_out_) input.commit(co_await ReadSome(input.prepare(wanted), error));
      if (timed_out_) throw Refusal{"408 Request Timeout"};
      if (error) throw beast::system_error(error);
    }
  }

  awaitable<std::string> ReadRequest() {
    Parser parser;
    parser.header_limit(site_.Options.MaxHeaderSize);
    parser.body_limit(site_.Options.MaxBodySize);
    beast::flat_buffer input;
    AllowIdleTime();
    while (!parser.is_header_done()) co_await Parse(parser, input);

    // Taken now, so that a trailer cannot add fields.
    std::string text = HeaderText(parser.get());
    if (!parser.is_done() && beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      co_await Write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    while (!parser.is_done()) co_await Parse(parser, input);

    const std::string& body = parser.get().body();
    if (parser.chunked()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text.append("\r\n").append(body);
    co_return text;
  }

  awaitable<std::string> Answer(std::string request) {
    timer_.expires_at(asio::steady_timer::time_point::max());
    const std::string client = AddressText(socket_.remote_endpoint().address());
    const std::string server = AddressText(socket_.local_endpoint().address());
    const OmbrelinConnection connection{client.c_str(), server.c_str(), site_.Name.c_str(), ++site_.LastConnectionId};

    Gate::Pass in_library = site_.InLibrary.Enter();
    if (!in_library) co_return Refusal{"503 Service Unavailable"}.Answer();
    const auto ask = [&]() -> awaitable<LibraryAnswer> { co_return AskLibrary(request, connection); };
    LibraryAnswer answer = co_await asio::co_spawn(site_.Workers, ask(), use_awaitable);
    if (!answer.Pending) co_return std::move(answer.Text);

    AwaitAnswer(answer.Text, LateAnswerReceiver());
    in_library.reset();
    std::string().swap(request);
    co_await Park();
    co_return std::move(*late_answer_);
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
      });
      return true;
    };
  }

  // Waits for the late answer while reading, as only that shows when the client goes. Nothing that it may still send
  // matters, so the reading passes by TLS.
  awaitable<void> Park() {
    char ignored[64];
    while (!late_answer_) {
      beast::error_code error;
      co_await socket_.async_read_some(asio::buffer(ignored), asio::redirect_error(use_awaitable, error));
      if (error && !late_answer_) throw beast::system_error(error);
    }
  }

  awaitable<void> Write(std::string_view data) {
    while (!data.empty()) {
      AllowIdleTime();
      auto write = tls_ ? tls_->async_write_some(asio::buffer(data), use_awaitable)
                        : socket_.async_write_some(asio::buffer(data), use_awaitable);
      data.remove_prefix(co_await std::move(write));
    }
  }

  // Closing on unread bytes would reset the connection, and could take the answer with it.
  awaitable<void> Close(bool may_still_send) {
    Allow(kLingerTime);
    if (tls_) co_await tls_->async_shutdown(use_awaitable);
    socket_.shutdown(asio::socket_base::shutdown_send);
    std::string ignored(may_still_send || socket_.available() > 0 ? kSmallestRead : 0, '\0');
    while (!ignored.empty() && !timed_out_) co_await socket_.async_read_some(asio::buffer(ignored), use_awaitable);
  }

  Site& site_;
  asio::ip::tcp::socket socket_;
  std::optional<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;
  asio::steady_timer timer_;
  bool timed_out_ = false;
  std::optional<std::string> late_answer_;
};

awaitable<void> Run(std::shared_ptr<Connection> connection) { co_await connection->Run(); }

}  // namespace

void Serve(asio::ip::tcp::socket socket, Site& site) {
  const auto executor = socket.get_executor();
  asio::co_spawn(executor, Run(std::make_shared<Connection>(std::move(socket), site)), asio::detached);
}

}  // namespace ombrelin::host
