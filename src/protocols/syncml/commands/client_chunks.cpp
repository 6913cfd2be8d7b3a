// Items that a client sends in chunks: the command of the first chunk is kept in the session, and each later chunk of
// the same item adds its data to it, until the last one, whose command is then processed with the whole item.
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/client_changes.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/message_nodes.h"

namespace ombrelin {
namespace {

std::string NodeXml(XmlNode node) {
  XmlWriter xml(XmlReader::Store);
  node.WriteTo(xml);
  return xml.Finish();
}

XmlNode LastItem(XmlNode command) {
  XmlNode last;
  for (const XmlNode item : command.Children("Item")) last = item;
  return last;
}

/// The size that the first chunk declared for the whole item; nothing when it declared none.
std::optional<std::size_t> DeclaredSize(XmlNode command, XmlNode item) {
  for (const XmlNode holder : {item, command}) {
    const XmlNode size = holder.Child("Meta").Child("Size");
    if (size && IsSyncMLMetInfo(size)) return static_cast<std::size_t>(ToInt(size.Text()));
  }
  return std::nullopt;
}

void DropBuffer(CLIENTSESSION& session) {
  session.ChunkBuffer.reset();
  session.ChunkBufferActive = false;
}

}  // namespace

void AddChunkData(CLIENTSESSION& session, XmlNode command) {
  DebugMessageByLevel(3, "Setting chunk data.\n");
  session.ChunkBuffer = NodeXml(command);
}

ChunkMerge MergeChunkData(CLIENTSESSION& session, XmlNode command, std::optional<XmlDocument>& merged) {
  DebugMessageByLevel(3, "Adding chunk to existing data.\n");
  auto buffered = session.ChunkBuffer ? XmlDocument::Parse(*session.ChunkBuffer) : std::nullopt;
  const XmlNode incoming = command.Child("Item");
  XmlNode held = buffered ? LastItem(buffered->Root()) : XmlNode();
  if (!held || !incoming || GetSourceURI(held) != GetSourceURI(incoming)) return ChunkMerge::OtherItem;

  const std::string data = Concat(held.Child("Data").Text(), incoming.Child("Data").Text());
  const auto declared = DeclaredSize(buffered->Root(), held);
  const bool last = !HasDescendant(command, "MoreData");
  ChunkMerge outcome = ChunkMerge::Merged;
  if (data.size() > kMaxChunkedItemBytes) {
    outcome = ChunkMerge::TooLarge;
  } else if (declared && (data.size() > *declared || (last && data.size() != *declared))) {
    outcome = ChunkMerge::SizeMismatch;
  }
  if (outcome != ChunkMerge::Merged) {
    DebugLog("TQ-WXXXX: Chunked item %s dropped: %d bytes of %d declared\n", GetSourceURI(held),
             static_cast<int>(data.size()), static_cast<int>(declared.value_or(0)));
    DropBuffer(session);
    return outcome;
  }

  XmlNode held_data = held.Child("Data");
  if (!held_data) held_data = held.AppendChild("Data");
  held_data.SetText(data);
  if (XmlNode cmd_id = buffered->Root().Child("CmdID")) cmd_id.SetText(ChildString(command, "CmdID"));
  if (last) {
    if (XmlNode more = held.Child("MoreData")) more.Remove();
    // Whole items that follow the last chunk in its command are processed with it.
    bool following = false;
    for (const XmlNode item : command.Children("Item")) {
      if (following) buffered->Root().AppendCopy(item);
      following = true;
    }
  }
  session.ChunkBuffer = buffered->Xml();
  merged = std::move(buffered);
  return ChunkMerge::Merged;
}

}  // namespace ombrelin
