// The memory of the import trees: the bytes of their texts and the lists of their items, cut
// from large blocks one after the other. A grammar of millions of nodes then costs no heap
// block, header or spare capacity per node, and its nodes lie close to what they hold. Like
// the trees, it is given back only when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Node;

// n bytes, aligned for a pointer, that stay put
void* tree_memory(std::size_t n);

// A node's text: the bytes are its own (a copy copies them), and never freed.
class Text {
 public:
  Text() = default;
  Text(std::string_view s) { assign(s); }  // NOLINT: stands in for the string it holds
  Text(const Text& t) { assign(t); }
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Text& operator=(const Text& t) {
    if (this != &t) assign(t);
    return *this;
  }
  operator std::string_view() const { return {data_, size_}; }  // NOLINT
  std::string str() const { return std::string(data_, size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }

 private:
  void assign(std::string_view s);
  char* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// A node's items: a list that grows by copying into a larger block (rare: readers gather
// items in a vector of their own and hand them over whole).
class Items {
 public:
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  template <class List>
  Items& operator=(const List& list) {
    size_ = cap_ = 0;
    reserve(static_cast<std::uint32_t>(list.size()));
    for (Node* n : list) data_[size_++] = n;
    return *this;
  }
  void push_back(Node* n) {
    if (size_ == cap_) reserve(cap_ < 2 ? 2 : 2 * cap_);
    data_[size_++] = n;
  }
  // the items without the null ones, in their order
  void drop_nulls();
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Node*& operator[](std::size_t i) { return data_[i]; }
  Node* operator[](std::size_t i) const { return data_[i]; }
  Node** begin() { return data_; }
  Node** end() { return data_ + size_; }
  Node* const* begin() const { return data_; }
  Node* const* end() const { return data_ + size_; }

 private:
  void reserve(std::uint32_t cap);
  Node** data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};
