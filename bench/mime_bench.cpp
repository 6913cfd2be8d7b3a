/*
 * Times the reading of generated MIME messages: finding the body to show and the attachments,
 * decoding every part, and summarising a small message. Each benchmark builds its message once
 * through a draft, before the timed loop, and then reads that same unchanged text in every round.
 * The two large ones count bytes of the encoded message, the small one counts messages.
 */
#include <benchmark/benchmark.h>

#include "formats/mime/message_draft.h"
#include "formats/mime/message_parser.h"
#include "foundation/base64.h"
#include "store/index/message_summary.h"

namespace ombrelin {
namespace {

// The headers of a message that passed a few servers, a text with its HTML, and attachments of that many bytes.
std::string MakeMessage(int attachments, size_t attachment_size) {
  MessageDraft draft;
  for (int i = 0; i < 5; ++i) {
    draft.HeaderText +=
        "Received: from relay.example.test ([192.0.2.1])\r\n\tby mx.example.test with ESMTPS;\r\n"
        "\tTue, 2 Mar 2021 10:00:00 +0100\r\n";
  }
  draft.HeaderText +=
      "From: Jo <jo@example.test>\r\nTo: Al <al@example.test>\r\nSubject: The figures for March\r\n"
      "Date: Tue, 2 Mar 2021 09:59:00 +0100\r\nMessage-ID: <1@example.test>\r\nMIME-Version: 1.0";
  draft.SetText(std::string(2000, 'x'));
  std::string data(attachment_size, '\0');
  // Keeps the low byte of i * i / 8, so that the base64 text varies instead of repeating one
  // group: 10 gives 12, and 100 gives 1250, of which 226 is left.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * i >> 3);
  // The data is encoded once, and resize copies that one attachment into every place.
  draft.Attachments.resize(attachments, {.Body = ToWrappedBase64(data),
                                         .HeaderText = "Content-Type: application/pdf; name=figures.pdf\r\n"
                                                       "Content-Transfer-Encoding: base64"});
  return GenerateContent_MIME(draft);
}

// What showing a message takes: its body and the list of its attachments.
void Parse10MB(benchmark::State& state) {
  // Five attachments of 1.5 million bytes are 7.5 million, which base64 turns into 10 million and
  // its line ends into a little more.
  const std::string message = MakeMessage(5, 1'500'000);
  for (auto _ : state) {
    // A new parser for each round, so that nothing found in the last one is reused.
    MessageParser parser;
    parser.LoadBuffer(message);
    benchmark::DoNotOptimize(parser.GetDisplayBody(SectionKind::Html, MissingAlternative::Convert));
    benchmark::DoNotOptimize(parser.GetAttachmentList());
  }
  state.SetBytesProcessed(state.iterations() * message.size());
}
BENCHMARK(Parse10MB)->Unit(benchmark::kMillisecond);

void ParseAndDecode10MB(benchmark::State& state) {
  const std::string message = MakeMessage(5, 1'500'000);
  for (auto _ : state) {
    // The loop keeps the whole temporary list alive, not just its Parts, until the last part is
    // done.
    for (const LocatedSection& part : GetBoundaryList(message).Parts) {
      benchmark::DoNotOptimize(ExtractContent(part, BodyDecoding::Decode, "UTF-8"));
    }
  }
  state.SetBytesProcessed(state.iterations() * message.size());
}
BENCHMARK(ParseAndDecode10MB)->Unit(benchmark::kMillisecond);

void SummariseSmallMessage(benchmark::State& state) {
  const std::string message = MakeMessage(1, 2000);
  for (auto _ : state) benchmark::DoNotOptimize(SummariseMessage(message));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SummariseSmallMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ombrelin
