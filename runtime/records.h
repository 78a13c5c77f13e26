// Records held by reference: NIL until the first write through their variable makes one
// with every field zero. A record type derives from Record_header and lists its
// reference fields first.
#pragma once

#include <cstdint>
#include <new>

#include "runtime/failure.h"
#include "runtime/memory.h"

struct Record_header {
  std::int32_t kind = 2;
};

// Alloc gives zero-filled memory, as checked_alloc.
template <class T, void* (*Alloc)(std::size_t) = checked_alloc>
T* new_record() {
  return new (Alloc(sizeof(T))) T();
}

// The record a write goes to: made (all fields zero) when the variable holds NIL.
template <class T>
T* record_put(T** place, const Site_ref& site) {
  if (!place) fatal_report(site, "INTERNAL ERROR (NIL record)"_s);
  if (!*place) *place = new_record<T>();
  if ((*place)->kind != 2) fatal_report(site, "INTERNAL ERROR (not a RECORD)"_s);
  return *place;
}

// The record a read comes from.
template <class T>
const T* record_get(const T* r, const Site_ref& site) {
  if (!r) fatal_report(site, "cannot dereference NIL record"_s);
  if (r->kind != 2) fatal_report(site, "INTERNAL ERROR (not a RECORD)"_s);
  return r;
}
