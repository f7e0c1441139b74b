// The value tree `ferry inspect` prints, either as JSON or as indented "key: value"
// lines. A scalar carries both forms: JSON's (a string quoted, a size in bytes) and the
// text's ("12.5 MiB (13107200 bytes)", "0x0000FFFF").
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ferry::builder::tree {

struct Field;

struct Node {
  std::string scalar;  // already formatted (quoted for JSON strings)
  std::string text;    // the plain-text form of the scalar
  std::vector<Field> fields;
  std::vector<Node> items;
  enum Kind { kScalar, kObject, kArray } kind = kObject;

  static Node Str(const std::string& s);
  static Node Num(uint64_t v);
  static Node Size(uint64_t bytes);  // JSON: the number; text: "12.5 MiB (13107200 bytes)"
  static Node Int(int64_t v);
  static Node HexNum(uint32_t v);
  static Node Array();
  Node& Add(const std::string& key, Node value);
};

struct Field {
  std::string first;  // the key
  Node second;
};

// "0x0000FFFF": how the text shows a HexNum.
std::string Hex(uint32_t v);

// `node` as JSON, its nested objects and arrays indented by two spaces per `depth`; no
// newline after the closing bracket.
void PrintJson(const Node& node, std::ostream& out, int depth);

// The fields of `node` as "key: value" lines indented by two spaces per `depth`: nested
// objects below their key, arrays of short scalars on one line, longer ones one
// "key[i]: value" line each, arrays of objects one block per item.
void PrintText(const Node& node, std::ostream& out, int depth);

}  // namespace ferry::builder::tree
