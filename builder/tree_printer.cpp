/*
 * Builds value trees and writes them in two forms. The factories format a scalar as the node is
 * made, once for JSON and once for plain text, so the printers only pick one string and work out
 * the layout. Objects are default nodes filled through Add, and their fields print in the order
 * they were added. Both printers recurse through the tree and share no state.
 */
#include "builder/tree_printer.h"

#include <algorithm>
#include <cstdio>

#include "builder/human_size.h"
#include "builder/utf8.h"

namespace ferry::builder::tree {
namespace {

// A JSON string. A text that is valid UTF-8 (a UTF-8 Package's, or ASCII) keeps its
// characters; in any other, each byte from 0x80 is shown as the Latin-1 character.
std::string Quote(const std::string& s) {
  const bool utf8 = IsValidUtf8(s);
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

Node Scalar(std::string scalar, std::string text) {
  Node n;
  n.scalar = std::move(scalar);
  n.text = std::move(text);
  n.kind = Node::kScalar;
  return n;
}

// `s` with each newline shown as "\n": one line of the text form.
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

}  // namespace

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

Node Node::Str(const std::string& s) { return Scalar(Quote(s), s); }
Node Node::Num(uint64_t v) { return Scalar(std::to_string(v), std::to_string(v)); }
Node Node::Size(uint64_t bytes) {
  std::string exact = std::to_string(bytes);
  return Scalar(exact,
                bytes < 1024 ? HumanSize(bytes) : HumanSize(bytes) + " (" + exact + " bytes)");
}
Node Node::Int(int64_t v) { return Scalar(std::to_string(v), std::to_string(v)); }
// JSON has no hexadecimal numbers: 65535 stays 65535 there and is 0x0000FFFF in the text.
Node Node::HexNum(uint32_t v) { return Scalar(std::to_string(v), Hex(v)); }
Node Node::Array() {
  Node n;
  n.kind = kArray;
  return n;
}
// Returns the stored value, not this node, so a chained Add nests one level deeper. The next Add
// on the same node may move the fields and leave the reference dangling. A repeated key is kept
// twice.
Node& Node::Add(const std::string& key, Node value) {
  fields.push_back(Field{key, std::move(value)});
  return fields.back().second;
}

void PrintJson(const Node& n, std::ostream& out, int depth) {
  // The opening bracket gets no padding, as the caller has already placed it after a key or an
  // indent. At depth 1 the inner lines get 4 blanks and the closing bracket 2.
  std::string pad(2 * (depth + 1), ' '), end_pad(2 * depth, ' ');
  if (n.kind == Node::kScalar) {
    out << n.scalar;
  } else if (n.kind == Node::kArray) {
    if (n.items.empty()) {
      out << "[]";
      return;
    }
    out << "[\n";
    for (size_t i = 0; i < n.items.size(); ++i) {
      out << pad;
      PrintJson(n.items[i], out, depth + 1);
      out << (i + 1 < n.items.size() ? ",\n" : "\n");
    }
    out << end_pad << "]";
  } else {
    if (n.fields.empty()) {
      out << "{}";
      return;
    }
    out << "{\n";
    for (size_t i = 0; i < n.fields.size(); ++i) {
      out << pad << Quote(n.fields[i].first) << ": ";
      PrintJson(n.fields[i].second, out, depth + 1);
      out << (i + 1 < n.fields.size() ? ",\n" : "\n");
    }
    out << end_pad << "}";
  }
}

void PrintText(const Node& n, std::ostream& out, int depth) {
  std::string pad(2 * depth, ' ');
  for (const auto& [key, value] : n.fields) {
    if (value.kind == Node::kScalar) {
      out << pad << key << ": " << OneLine(value.text) << "\n";
    } else if (value.kind == Node::kArray) {
      // The first item decides for the whole array, so its items should be of one kind.
      bool scalars = !value.items.empty() && value.items[0].kind == Node::kScalar;
      size_t longest = 0;
      for (const Node& item : value.items) longest = std::max(longest, item.text.size());
      // Sixteen short numbers share one line, seventeen get a line each; a single text of 25 bytes
      // also splits the array.
      if (scalars && (longest > 24 || value.items.size() > 16)) {
        for (size_t i = 0; i < value.items.size(); ++i)
          out << pad << key << "[" << i << "]: " << OneLine(value.items[i].text) << "\n";
      } else if (scalars || value.items.empty()) {
        out << pad << key << ":";
        for (const Node& item : value.items) out << " " << OneLine(item.text);
        out << "\n";
      } else {
        for (size_t i = 0; i < value.items.size(); ++i) {
          out << pad << key << "[" << i << "]:\n";
          PrintText(value.items[i], out, depth + 1);
        }
      }
    } else {
      out << pad << key << ":\n";
      PrintText(value, out, depth + 1);
    }
  }
}

}  // namespace ferry::builder::tree
