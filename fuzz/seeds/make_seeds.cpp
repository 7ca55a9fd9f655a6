// Writes the seed corpus of every fuzz target: small well-formed inputs (TI-92 files, settings,
// command lines, the calculator's side of each exchange) built here from code.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/packet.h"
#include "sim/demo_content.h"

namespace fs = std::filesystem;
using vantora::Bytes;

namespace {

// Control and Packet pass this to the packet builders, so all packets in the seeds carry the same
// sender.
constexpr std::uint8_t kCalc = 0x89;

// `more` must not be `to` itself, because insert cannot take iterators into the vector it grows.
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
void Append(Bytes& to, const std::string& more) { to.insert(to.end(), more.begin(), more.end()); }
// Low byte first, and bits above 16 are dropped without notice: 0x012C becomes 2C 01.
void Le16(Bytes& to, std::uint32_t v) {
  to.push_back(static_cast<std::uint8_t>(v));
  to.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(Bytes& to, std::uint32_t v) {
  Le16(to, v & 0xFFFF);
  Le16(to, v >> 16);
}
// Writes exactly `width` bytes: shorter text is padded with zeros and longer text is cut. A text
// that fills the width has no zero after it.
void Field(Bytes& to, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) to.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Type 0x1F marks a folder. Ti92File goes by that type and not by empty data when it leaves out
// the block.
struct Entry {
  std::string name;
  std::uint8_t type;
  Bytes data;  // empty for a folder entry
};

// A TI-92 file as the writer lays it out; raw: one backup block without the length word.
Bytes Ti92File(const std::string& folder, const std::string& comment, const std::vector<Entry>& entries,
               bool raw = false) {
  Bytes blocks;
  std::vector<std::uint32_t> offsets;
  // The blocks start after 60 bytes of header (8 + 2 + 8 + 40 + 2), 16 bytes for each entry, and 6
  // for the file length and the marker. 60 + 6 is the 0x42 here, so a file with one entry has its
  // first block at 0x52.
  const std::uint32_t first = static_cast<std::uint32_t>(0x42 + 16 * entries.size());
  for (const Entry& entry : entries) {
    // Taken before the folder check, so a folder has an offset too. It adds no block and therefore
    // shares the offset of the next entry: in a file of five entries that opens with a folder, the
    // first two both get 0x92.
    offsets.push_back(first + static_cast<std::uint32_t>(blocks.size()));
    if (entry.type == 0x1F) continue;
    Bytes summed;
    if (!raw) {
      // These four zero bytes go straight into the blocks and not into `summed`, which keeps them
      // out of the checksum.
      Append(blocks, Bytes{0, 0, 0, 0});
      summed = vantora::EncodeVariableImage(entry.data);
    } else {
      summed = entry.data;
    }
    Append(blocks, summed);
    Le16(blocks, vantora::PacketChecksum(summed));
  }
  Bytes file;
  Append(file, std::string("**TI92**"));
  Append(file, Bytes{1, 0});
  Field(file, folder, 8);
  Field(file, comment, 40);
  Le16(file, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Le32(file, offsets[i]);
    Field(file, entries[i].name, 8);
    file.push_back(entries[i].type);
    file.push_back(0);
    std::uint16_t extra = 0;
    if (entries[i].type == 0x1F) {
      // A folder entry carries the number of entries up to the next folder. For main, hello,
      // games, pic, x this gives 1 for main and 2 for games; variables keep 0.
      for (std::size_t j = i + 1; j < entries.size() && entries[j].type != 0x1F; ++j) ++extra;
    }
    Le16(file, extra);
  }
  // The size is read before Le32 appends anything, so the 6 adds this field's own four bytes and
  // the two marker bytes. The result is the length of the finished file.
  Le32(file, static_cast<std::uint32_t>(file.size() + 6 + blocks.size()));
  Append(file, Bytes{0xA5, 0x5A});
  Append(file, blocks);
  return file;
}

// A Fargo program's data: 'P' (v1) or "EXE"+"APPL" (v2) where the classifier looks, with a
// library table and a description.
Bytes FargoProgram(bool v2) {
  // The zero fill matters: bytes not set below end the names and descriptions and serve as the
  // high bytes of words whose low byte alone is set.
  Bytes data(80, 0);
  // File offset 89 is data offset 89 - 0x52 - 6 = 11 in a single file.
  if (!v2) {
    data[11] = 'P';
    data[16] = 0;  // BeWord(94): table at 89
    data[17] = 20;
    data[22] = 0;  // BeWord(100): description at 88 + 40
    data[23] = 40;
    data[31] = 1;  // one library at table + 1
    const std::string lib = "flib";
    for (std::size_t i = 0; i < lib.size(); ++i) data[32 + i] = static_cast<std::uint8_t>(lib[i]);
    const std::string text = "seed";
    for (std::size_t i = 0; i < text.size(); ++i) data[50 + i] = static_cast<std::uint8_t>(text[i]);
  } else {
    const std::string exe = "EXE\0APPL";
    for (std::size_t i = 0; i < exe.size(); ++i) data[12 + i] = static_cast<std::uint8_t>(exe[i]);
    data[27] = 30;  // BeWord(104): table at 86 + 30
    data[31] = 50;  // BeWord(108): description at 86 + 50
    data[43] = 1;   // one library
    data[45] = 40;  // names at 86 + 40
    const std::string lib = "util";
    for (std::size_t i = 0; i < lib.size(); ++i) data[52 + i] = static_cast<std::uint8_t>(lib[i]);
    const std::string text = "seed2";
    for (std::size_t i = 0; i < text.size(); ++i) data[62 + i] = static_cast<std::uint8_t>(text[i]);
  }
  return data;
}

// Each corpus counts its own files from seed-0. A second run into the same folder overwrites seeds
// of the same number but leaves any higher ones from before.
class Corpus {
 public:
  explicit Corpus(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  void Add(const Bytes& bytes) {
    std::ofstream out(folder_ / ("seed-" + std::to_string(count_++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening as
    // well as writing.
    if (!out) throw std::runtime_error("cannot write a seed in " + folder_.string());
  }
  // Puts one selector byte ahead of the rest, the way targets read a choice before their payload.
  void Add(std::uint8_t head, const Bytes& rest) {
    Bytes bytes{head};
    Append(bytes, rest);
    Add(bytes);
  }

 private:
  fs::path folder_;
  int count_ = 0;
};

Bytes Control(std::uint8_t command, std::uint16_t length = 0) {
  return vantora::BuildControlPacket(kCalc, command, length);
}
Bytes Packet(std::uint8_t command, const Bytes& data) { return vantora::BuildPacket(kCalc, command, data); }
Bytes VarHeader(std::uint32_t size, std::uint8_t type, const std::string& name) {
  return vantora::EncodeVariableHeader({size, type, name});
}
// Four zero bytes go ahead of the body, as they do ahead of each block in Ti92File without raw.
Bytes DataPacket(const Bytes& body) {
  Bytes data{0, 0, 0, 0};
  Append(data, body);
  return Packet(vantora::cmd::DATA, data);
}

// The calculator's side of a requested variable, after its ACK of the request.
Bytes VariableReply(const std::string& name, std::uint8_t type, const Bytes& contents) {
  const Bytes image = vantora::EncodeVariableImage(contents);
  Bytes out = Control(vantora::cmd::ACK);
  // The header announces the size of the encoded image, not of the bare contents, and has to match
  // what the data packet below carries.
  Append(out, Packet(vantora::cmd::VAR, VarHeader(static_cast<std::uint32_t>(image.size()), type, name)));
  Append(out, Control(vantora::cmd::ACK));
  Append(out, DataPacket(image));
  Append(out, Control(vantora::cmd::EOT));
  return out;
}

Bytes Ready() { return Control(vantora::cmd::ACK); }

Bytes DirectoryEntry(const std::string& name, std::uint8_t type, std::uint32_t size) {
  Bytes entry;
  Field(entry, name, 8);
  entry.push_back(type);
  entry.push_back(0);
  Le32(entry, size);
  return entry;  // 14 bytes
}

Bytes DirectoryReply() {
  Bytes out = Ready();
  Append(out, Control(vantora::cmd::ACK));
  Append(out, Packet(vantora::cmd::VAR, VarHeader(0x20, 0x19, "")));
  const std::vector<Bytes> items{DirectoryEntry("main", 0x1F, 2), DirectoryEntry("hello", 0x0B, 20),
                                 DirectoryEntry("pic", 0x10, 40)};
  for (std::size_t i = 0; i < items.size(); ++i) {
    Append(out, Control(vantora::cmd::ACK));
    Append(out, DataPacket(items[i]));
    // Every item but the last is followed by 0x78 and the last one by EOT, so the listing ends
    // where the items do.
    Append(out, Control(i + 1 < items.size() ? 0x78 : vantora::cmd::EOT));
  }
  return out;
}

Bytes BackupReply(std::size_t blocks) {
  Bytes out = Ready();
  Append(out, Control(vantora::cmd::ACK));
  const Bytes memory = vantora::sim::DemoMemoryImage();
  const std::size_t piece = 64;
  for (std::size_t b = 0; b < blocks; ++b) {
    // Both ends are clamped to the image, so asking for more blocks than it holds gives short or
    // empty parts instead of iterators past the end. Block 2 covers bytes 128 to 191 when the
    // image is long enough.
    Bytes part(memory.begin() + static_cast<std::ptrdiff_t>(std::min(memory.size(), b * piece)),
               memory.begin() + static_cast<std::ptrdiff_t>(std::min(memory.size(), (b + 1) * piece)));
    // Each piece has its own header with its own size, while the single EOT comes after the last
    // piece.
    Append(out, Packet(vantora::cmd::VAR, VarHeader(static_cast<std::uint32_t>(part.size()), 0x1D, "2.01")));
    Append(out, Control(vantora::cmd::ACK));
    Append(out, DataPacket(part));
  }
  Append(out, Control(vantora::cmd::EOT));
  return out;
}

Bytes ScreenReply() {
  Bytes out = Control(vantora::cmd::ACK);
  Bytes screen(3840, 0);
  for (std::size_t i = 0; i < screen.size(); i += 7) screen[i] = 0xA5;
  // Sent with Packet and not DataPacket, so the screen bytes follow without four leading zeros.
  Append(out, Packet(vantora::cmd::DATA, screen));
  return out;
}

// The calculator's acknowledgements for a send of `variables` variables.
Bytes SendReplies(std::size_t variables) {
  // One ACK for the ready check, then four replies for each variable: one variable takes 5 control
  // packets, five take 21.
  Bytes out = Ready();
  for (std::size_t i = 0; i < variables; ++i) {
    Append(out, Control(vantora::cmd::ACK));
    Append(out, Control(vantora::cmd::CTS));
    Append(out, Control(vantora::cmd::ACK));
    Append(out, Control(vantora::cmd::ACK));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  try {
    const Bytes text = vantora::sim::TextVariableData({"Hello", "second line", ""});
    const Bytes picture = vantora::sim::PictureVariableData({"#..#....#", ".##..##..", "#########"});
    const Bytes single = Ti92File("main", "a text", {{"hello", 0x0B, text}});
    const Bytes image = Ti92File("main", "a picture", {{"pic", 0x10, picture}});
    const Bytes group = Ti92File("", "a group", {{"main", 0x1F, {}}, {"hello", 0x0B, text}, {"games", 0x1F, {}},
                                                 {"pic", 0x10, picture}, {"x", 0x00, Bytes{0x01, 0x2B}}});
    // raw is set, so the memory image goes in as it is, followed only by its checksum.
    const Bytes backup = Ti92File("", "a backup", {{"2.01", 0x1D, vantora::sim::DemoMemoryImage()}}, true);
    const Bytes fargo1 = Ti92File("main", "fargo", {{"prog", 0x12, FargoProgram(false)}});
    const Bytes fargo2 = Ti92File("main", "fargo 2", {{"prog", 0x12, FargoProgram(true)}});

    struct Named {
      std::uint8_t name;  // index into the fuzz targets' file names
      // A reference, so it must name one of the images above, which outlive the list. A temporary
      // put here would be gone before the loop reads it.
      const Bytes& bytes;
    };
    // The numbers are positions in kFileNames: 5 is f.92t, 9 f.92i, 0 f.92g, 13 f.92b and 10
    // f.92p. Reordering that array silently pairs these files with other names.
    const std::vector<Named> files{{5, single}, {9, image}, {0, group}, {13, backup}, {10, fargo1}, {10, fargo2}};

    Corpus classify(out / "classify");
    Corpus layout(out / "ti92_layout");
    for (const Named& file : files) {
      // Braces make one byte of value 3; parentheses would make three zero bytes. The classify
      // seeds have this flag byte between name and file, the layout seeds do not.
      Bytes with_flags{3};
      Append(with_flags, file.bytes);
      classify.Add(file.name, with_flags);
      layout.Add(file.name, file.bytes);
    }
    classify.Add(14, Bytes{3, 'a', ' ', 'b', '\r', '\n'});
    layout.Add(0, Bytes{});
    // Received items: an index of two records and the data they point at.
    {
      Bytes received{0x80};
      Bytes index;
      // Appends one index record of 36 bytes: name length, 16 name bytes, 3 zeros, start, end,
      // size, type and 3 zeros. A name over 16 characters would be cut while its length byte still
      // gave the full length.
      const auto record = [&](const std::string& name, std::uint32_t start, const Bytes& contents,
                              std::uint8_t type) {
        index.push_back(static_cast<std::uint8_t>(name.size()));
        Field(index, name, 16);
        Append(index, Bytes{0, 0, 0});
        Le32(index, start);
        // The 2 is for the length word the encoded image has ahead of its contents. The end is one
        // past the last byte, so it equals the start of the next record.
        Le32(index, start + static_cast<std::uint32_t>(contents.size()) + 2);
        Le32(index, static_cast<std::uint32_t>(contents.size()) + 2);
        index.push_back(type);
        Append(index, Bytes{0, 0, 0});
      };
      record("main\\hello", 0, text, 0x0B);
      record("main\\pic", static_cast<std::uint32_t>(text.size() + 2), picture, 0x10);
      // Written only after both records are in, since it gives the index length, here 72, and so
      // where the data begins.
      Le16(received, static_cast<std::uint32_t>(index.size()));
      Append(received, index);
      Append(received, vantora::EncodeVariableImage(text));
      Append(received, vantora::EncodeVariableImage(picture));
      layout.Add(received);
    }

    Corpus convert(out / "text_conversion");
    // Flags, name length, name, then the text. Flags 0 and length 5 give the source name src-hello
    // and a text with both CR LF and bare LF line ends.
    convert.Add(Bytes{0, 5, 'h', 'e', 'l', 'l', 'o', 'L', 'i', 'n', 'e', ' ', '1', '\r', '\n', 'L', '2', '\n'});
    // Flags 15 sets the three bits the target tests: empty comment, folders stored and an empty
    // last argument. The text has a tab, a two-byte UTF-8 letter and a doubled CR.
    convert.Add(Bytes{15, 3, '1', '2', '3', '\t', 0xC3, 0xA9, '\r', '\r', '\n'});

    Corpus settings(out / "settings");
    const std::string ini =
        "[Settings]\nCable=1\nPort=2\nSerial device=/dev/ttyUSB0\nFargo1 dir=/tmp/f1/\n"
        "ShowFargo1=0\n; a comment\n[Last]\nMainForm Top=100\nMainForm Left=-5\nFolder0=/home/u/\n"
        "[EasterEgg]\nCredits=1\n[Other]\nx = y\n";
    Bytes ini_bytes{0};
    Append(ini_bytes, ini);
    settings.Add(ini_bytes);
    // 0xC0 sets both screen bits, so the target loads with a 0 by 0 screen. The section and key
    // differ in letter case from the seed above, the value is hexadecimal and the last line has no
    // line end.
    settings.Add(Bytes{0xC0, '[', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ']', '\r', '\n', 'P', 'O', 'R', 'T', '=',
                       '0', 'x', '7', 'F'});

    Corpus command_line(out / "command_line");
    const std::vector<std::vector<std::string>> lines{
        {"vantora", "SEND", "/tmp/x.92p", "--demo"},
        {"vantora", "convert", "a.txt", "b.92t", "exit"},
        {"vantora", "--", "--help", "VIEW", "/"},
        {"vantora-cli", "--device", "/dev/pts/3", "--timeout", "500", "send", "a.92g"},
        {"vantora-cli", "--parallel", "--port", "1", "screenshot", "s.png"}};
    for (const auto& line : lines) {
      Bytes bytes;
      for (std::size_t i = 0; i < line.size(); ++i) {
        // Zeros stand between the arguments only, so the last one ends with the input.
        if (i > 0) bytes.push_back(0);
        Append(bytes, line[i]);
      }
      command_line.Add(bytes);
    }

    Corpus receive(out / "receive_exchange");
    {
      Bytes b{0, 1, 0};
      Append(b, DirectoryReply());
      receive.Add(b);
    }
    {
      // Two rows of a job, then the ready check and the variable for each.
      Bytes b{1, 3, 0, 2};
      // Each row is laid out as ReadJob takes it: length, name, type and size word. The lengths 10
      // and 8 stay under its limit of 20 and are therefore read unchanged.
      for (const std::string name : {"main\\hello", "main\\pic"}) {
        b.push_back(static_cast<std::uint8_t>(name.size()));
        Append(b, name);
        b.push_back(name.back() == 'o' ? 0x0B : 0x10);
        Le16(b, 40);
      }
      Append(b, Ready());
      Append(b, Ready());
      Append(b, VariableReply("hello", 0x0B, text));
      Append(b, Ready());
      Append(b, VariableReply("pic", 0x10, picture));
      receive.Add(b);
    }
    {
      Bytes b{2, 0, 0};
      Bytes reply = VariableReply("hello", 0x0B, text);
      // ReceiveVariable starts after the request's ACK.
      reply.erase(reply.begin(), reply.begin() + 4);
      Append(b, reply);
      receive.Add(b);
    }
    {
      // Exchange 3 asks for the ROM version and gets a backup stream of one block; exchange 4
      // below receives a backup of three.
      Bytes b{3, 0, 0};
      Append(b, BackupReply(1));
      receive.Add(b);
      Bytes c{4, 1, 0};
      Append(c, BackupReply(3));
      receive.Add(c);
    }
    {
      Bytes b{5, 0, 0};
      Append(b, ScreenReply());
      receive.Add(b);
      // Flags 3 makes the target press 1 + 3 keys, hence the four ACKs below. Change both
      // together.
      Bytes c{6, 3, 0};
      for (int i = 0; i < 4; ++i) Append(c, Control(vantora::cmd::ACK));
      receive.Add(c);
    }

    Corpus send(out / "send_exchange");
    const auto send_seed = [&](std::uint8_t exchange, std::uint8_t flags, std::uint8_t name, const Bytes& file,
                               const Bytes& replies) {
      // The zero is the abort pump, so no send seed is interrupted.
      Bytes b{exchange, flags, 0, name};
      // The length is a 16-bit word, so a file over 65535 bytes would be read short and its tail
      // taken for the calculator's replies.
      Le16(b, static_cast<std::uint32_t>(file.size()));
      Append(b, file);
      Append(b, replies);
      send.Add(b);
    };
    send_seed(0, 0, 5, single, SendReplies(1));
    // 5 counts the two folder entries along with the three variables.
    send_seed(0, 0, 0, group, SendReplies(5));
    send_seed(1, 0, 13, Ti92File("", "b", {{"2.01", 0x1D, Bytes(200, 0x42)}}, true), SendReplies(4));
    // Flags 0x13 answers Yes, turns library collection on with bit 0x10, and picks answer (0x13 >>
    // 1) % 6 = 3, which is 12.
    send_seed(2, 0x13, 10, fargo1, SendReplies(2));
    // Flags 0x03 leaves library collection off and picks answer 1 % 6 = 1, which is 2. The file is
    // plain text under the name f.txt.
    send_seed(2, 0x03, 14, Bytes{'L', 'i', 'n', 'e', '\n', 'T', 'w', 'o'}, SendReplies(1));
  } catch (const std::exception& error) {
    // Seeds written before the failure stay on disk, so exit code 1 can mean a partial corpus;
    // code 2 means nothing was started.
    std::fprintf(stderr, "make_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
