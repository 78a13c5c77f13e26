// Growable arrays held by reference: NIL until the first write through their variable,
// count is the highest index written plus one, slots never written read as zero (NIL).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/failure.h"
#include "runtime/memory.h"

template <class T>
struct Array_object {
  std::int32_t kind = 1;
  bool reference = std::is_pointer_v<T> || std::is_class_v<T>;
  std::int32_t element_size = sizeof(T);
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  T* storage = nullptr;
};

template <class T>
using Array = Array_object<T>*;

template <class T>
std::int32_t array_count(const Array_object<T>* a) {
  return a ? a->count : 0;
}

template <class T>
T array_get(const Array_object<T>* a, std::int32_t i, const Site_ref& site) {
  if (!a) fatal_report(site, "cannot dereference NIL array"_s);
  if (a->kind != 1) fatal_report(site, "INTERNAL ERROR (not an ARRAY)"_s);
  if (i < 0) fatal_report(site, "array index is negative"_s);
  if (i >= a->count) fatal_report(site, "array index too large"_s);
  return a->storage[i];
}

// Grows to capacity * 3 / 2 + 10 (or i + 1); the new slots come zeroed from checked_grow.
template <class T>
void array_grow(Array_object<T>* a, std::int32_t i) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::int64_t wanted = static_cast<std::int64_t>(a->capacity) * 3 / 2 + 10;
  if (wanted < static_cast<std::int64_t>(i) + 1) wanted = static_cast<std::int64_t>(i) + 1;
  if (wanted > INT32_MAX) out_of_memory();
  auto capacity = static_cast<std::int32_t>(wanted);
  std::size_t old_bytes = static_cast<std::size_t>(a->capacity) * sizeof(T);
  a->storage = static_cast<T*>(checked_grow(a->storage, old_bytes, static_cast<std::size_t>(capacity) * sizeof(T)));
  a->capacity = capacity;
}

template <class T>
void array_put(Array<T>* place, std::int32_t i, T value, const Site_ref& site) {
  if (!place) fatal_report(site, "INTERNAL ERROR (NIL array)"_s);
  if (!*place) *place = new (checked_alloc(sizeof(Array_object<T>))) Array_object<T>();
  Array_object<T>* a = *place;
  if (a->kind != 1) fatal_report(site, "INTERNAL ERROR (not an ARRAY)"_s);
  if (i < 0) fatal_report(site, "array index is negative"_s);
  if (i >= a->count) {
    if (i >= a->capacity) array_grow(a, i);
    a->count = i + 1;
  }
  a->storage[i] = value;
}

// An array made at once from n known elements, with capacity n: for lists whose length is
// known when they are complete, where appending one by one would reserve ten slots or more.
// Growing it later follows the usual rule. Alloc gives zero-filled memory, as checked_alloc.
template <class T, void* (*Alloc)(std::size_t) = checked_alloc>
Array<T> array_of(const T* elements, std::int32_t n) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto* a = new (Alloc(sizeof(Array_object<T>))) Array_object<T>();
  if (n > 0) {
    a->storage = static_cast<T*>(Alloc(static_cast<std::size_t>(n) * sizeof(T)));
    std::memcpy(static_cast<void*>(a->storage), elements, static_cast<std::size_t>(n) * sizeof(T));
  }
  a->capacity = n;
  a->count = n;
  return a;
}

template <class T>
void array_append(Array<T>* place, T value, const Site_ref& site) {
  array_put(place, array_count(place ? *place : nullptr), value, site);
}
