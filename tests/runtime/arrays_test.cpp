// Arrays and records of the value model, and the reports every checked operation ends in:
// the site prefix, the order against standard output, the trap protocol and the reports
// that have no site.
#include "runtime/arrays.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/failure.h"
#include "runtime/memory.h"
#include "runtime/records.h"
#include "runtime/strings.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer through its own macro and Clang through __has_feature. The feature
// test needs a nested #if, because a preprocessor without __has_feature could not parse the call
// even behind a defined() check in the same condition.
#define SYNLINT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYNLINT_UNDER_ASAN 1
#endif
#endif

namespace {
using namespace std::literals;

constexpr Site test_sites[] = {{"main", 1}, {"f", 3}, {"read_decls", 646}};
constexpr Site_table test_table{"m", test_sites};
constexpr Site_ref site_main{&test_table, 0};
constexpr Site_ref site_f{&test_table, 1};
constexpr Site_ref site_decls{&test_table, 2};

// The fields mix strings, a pointer to the same type, an array, a number and a flag, so that one
// record shows for each of these what a freshly made object holds.
struct Sample : Record_header {
  String name;
  Sample* next;
  Array<String> items;
  std::int32_t count;
  bool flag;
};

std::string numeral(int i) { return std::to_string(i); }

// Reads the storage directly because array_get refuses any index from count on, even where the
// capacity covers it.
bool slots_from_count_are_nil(const Array_object<String>* a) {
  for (std::int32_t i = a->count; i < a->capacity; ++i)
    if (!a->storage[i].is_nil()) return false;
  return true;
}

// Each new capacity is the old one times 3 / 2 in integer division, plus 10: 0 gives 10, 10 gives
// 25, 25 gives 37 + 10 = 47, and so on up to 317, which gives 475 + 10 = 485. The 485 writes fill
// that last capacity exactly, so no further growth enters the list.
TEST(Arrays, AppendingFromNilGrowsGeometrically) {
  Array<String> a = nullptr;
  EXPECT_EQ(array_count(a), 0);
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 485; ++i) {
    array_put(&a, i, int_to_string(i), site_main);
    ASSERT_EQ(array_count(a), i + 1);
    // A capacity is recorded only when it differs from the last one, and the unused slots are
    // checked right at that point, while the newly gained part of the storage is still unwritten.
    if (capacities.empty() || capacities.back() != a->capacity) {
      capacities.push_back(a->capacity);
      ASSERT_TRUE(slots_from_count_are_nil(a)) << "after growing to " << a->capacity;
    }
  }
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{10, 25, 47, 80, 130, 205, 317, 485}));
  for (int i = 0; i < 485; ++i) ASSERT_EQ(array_get(a, i, site_main).view(), numeral(i));
  // Kind 1 marks an array and kind 2 a record. The checked operations compare this tag, which is
  // what not_an_array and not_a_record below rely on.
  EXPECT_EQ(a->kind, 1);
  EXPECT_TRUE(a->reference);
  EXPECT_EQ(a->element_size, static_cast<std::int32_t>(sizeof(String)));
}

// A string made after every second growth sits right behind the storage, so the growths
// alternate between growing in place and moving: neither may reach into a later object.
TEST(Arrays, GrowthNeverOverlapsLaterObjects) {
  Array<String> a = nullptr;
  std::vector<std::pair<String, std::string>> later;
  int growths = 0;
  for (int i = 0; i < 500; ++i) {
    // Taken before the write, since array_put may replace the object a points to. A null array
    // counts as capacity 0, so the very first allocation is also a growth.
    std::int32_t capacity = a ? a->capacity : 0;
    array_put(&a, i, "v"_s, site_main);
    // The short circuit lets growths advance only when the capacity changed. Strings are therefore
    // made after growths 2, 4, 6 and 8, at capacities 25, 80, 205 and 485.
    if (a->capacity != capacity && ++growths % 2 == 0) {
      ASSERT_TRUE(slots_from_count_are_nil(a));
      std::string text = "made after growing to " + numeral(a->capacity);
      // The std::string copy lives outside the runtime's memory, so a growth that ran over the
      // runtime string would show as a difference at the end.
      later.emplace_back(make_string(text.data(), static_cast<std::int32_t>(text.size())), text);
    }
  }
  // The ninth growth takes 485 to 727 + 10 = 737, so last is 736. Writing there needs no growth
  // but lifts the count from 500 to 737, which makes slots 500 to 735 readable, and they must be
  // NIL.
  std::int32_t last = a->capacity - 1;
  array_put(&a, last, "w"_s, site_main);  // the storage's last byte is written too
  for (std::int32_t i = 0; i < last; ++i) ASSERT_TRUE(same(array_get(a, i, site_main), i < 500 ? "v"_s : NIL)) << i;
  EXPECT_TRUE(same(array_get(a, last, site_main), "w"_s));
  for (const auto& [s, text] : later) EXPECT_EQ(s.view(), text);
}

// Past a megabyte an array grows in a mapping of its own: two of them growing in turn, with
// objects made between, keep every element and read zeros past their count.
TEST(Arrays, LargeArraysGrowingInTurnKeepTheirElements) {
  // At 8 bytes an element, 400000 elements take 3.2 million bytes, well past the megabyte. The
  // second array holds the negated values, so an element that strayed from one array into the
  // other is noticed everywhere but at 0.
  Array<std::int64_t> a = nullptr, b = nullptr;
  std::vector<String> between;
  for (std::int64_t i = 0; i < 400000; ++i) {
    array_append(&a, i, site_main);
    array_append(&b, -i, site_main);
    // Eight strings are made, at 0, 50000 and so on to 350000, so the string at position k must
    // read k * 50000.
    if (i % 50000 == 0) between.push_back(int_to_string(static_cast<std::int32_t>(i)));
  }
  for (std::int32_t i = 0; i < 400000; ++i) {
    ASSERT_EQ(array_get(a, i, site_main), i);
    ASSERT_EQ(array_get(b, i, site_main), -i);
  }
  for (std::int32_t i = array_count(a); i < a->capacity; ++i) ASSERT_EQ(a->storage[i], 0) << i;
  for (std::size_t k = 0; k < between.size(); ++k)
    EXPECT_EQ(between[k].view(), numeral(static_cast<int>(k) * 50000));
}

TEST(Arrays, WritingPastCountLeavesNilSlots) {
  Array<String> a = nullptr;
  // A first write at 5 needs six slots, but the growth rule gives 0 * 3 / 2 + 10 = 10, and the
  // larger of the two wins.
  array_put(&a, 5, "v"_s, site_main);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(array_count(a), 6);
  EXPECT_EQ(a->capacity, 10);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(array_get(a, i, site_main).is_nil()) << i;
  EXPECT_TRUE(same(array_get(a, 5, site_main), "v"_s));
  array_put(&a, 2, "w"_s, site_main);
  EXPECT_EQ(array_count(a), 6);  // count is the highest index written plus one
  array_put(&a, 30, "x"_s, site_main);
  EXPECT_EQ(a->capacity, 31);  // the index wins over 10 * 3 / 2 + 10
  EXPECT_EQ(array_count(a), 31);
  // Slots 6 to 9 come from the old storage and 10 to 29 from the growth; both kinds must read as
  // NIL.
  for (int i = 6; i < 30; ++i) EXPECT_TRUE(array_get(a, i, site_main).is_nil()) << i;
  EXPECT_TRUE(same(array_get(a, 2, site_main), "w"_s));
  EXPECT_TRUE(same(array_get(a, 5, site_main), "v"_s));
  EXPECT_TRUE(same(array_get(a, 30, site_main), "x"_s));
}

TEST(Arrays, NestedWriteMakesEveryMissingObject) {
  Sample* r = nullptr;
  // The inner call makes the record and stores it in r, then the address of its items field goes
  // to array_put, which makes the array and stores it in that field. Nothing has to be stored back
  // by hand.
  array_put(&record_put(&r, site_main)->items, 0, "x"_s, site_main);
  ASSERT_NE(r, nullptr);
  Array<String> items = record_get(r, site_main)->items;
  EXPECT_EQ(array_count(items), 1);
  EXPECT_TRUE(same(array_get(items, 0, site_main), "x"_s));
}

TEST(Records, PutMakesAZeroRecordOnce) {
  Sample* r = nullptr;
  // The first call replaces the null in r with a new record. Later calls find r set and return
  // that same record, so the count written through one call is still there for the next.
  Sample* made = record_put(&r, site_main);
  ASSERT_EQ(made, r);
  EXPECT_EQ(r->kind, 2);
  EXPECT_TRUE(r->name.is_nil());
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(r->items, nullptr);
  EXPECT_EQ(r->count, 0);
  EXPECT_FALSE(r->flag);
  record_put(&r, site_main)->count = 3;
  Sample* alias = r;
  record_put(&alias, site_main)->flag = true;  // a write through one reference is seen through all
  EXPECT_EQ(r, made);
  EXPECT_EQ(record_get(r, site_main)->count, 3);
  EXPECT_TRUE(record_get(r, site_main)->flag);
}

// Count 3 with capacity 10 lets the cases below tell the two apart: index 3 and index 9 both lie
// inside the storage, yet both are too large.
Array<String> three() {
  Array<String> a = nullptr;
  for (int i = 0; i < 3; ++i) array_put(&a, i, CHR('a' + i), site_main);
  return a;
}
Array<String> not_an_array() {
  // Static storage keeps the object alive after the return and zeroes its other fields, so the
  // wrong kind is the only thing set here.
  static Array_object<String> a;
  a.kind = 2;
  return &a;
}
Sample* not_a_record() {
  static Sample s;
  s.kind = 1;
  return &s;
}

// The run member is a plain function pointer, so a lambda in the table must not capture; each one
// makes its own variables.
struct Report_case {
  const char* name;
  void (*run)();
  const char* report;
};

// Cases with two faults at once fix the order of the checks. A get looks at NIL first, then at the
// kind, then at the index, so -1 on a NIL array reports the NIL.
const Report_case report_cases[] = {
    {"get from NIL", [] { array_get(Array<String>{}, 0, site_f); }, "m.f(), line 3: cannot dereference NIL array\n"},
    {"get from NIL at -1", [] { array_get(Array<String>{}, -1, site_decls); },
     "m.read_decls(), line 646: cannot dereference NIL array\n"},
    {"get from not an array", [] { array_get(not_an_array(), -1, site_f); },
     "m.f(), line 3: INTERNAL ERROR (not an ARRAY)\n"},
    {"get at -1", [] { array_get(three(), -1, site_f); }, "m.f(), line 3: array index is negative\n"},
    {"get at count", [] { array_get(three(), 3, site_f); }, "m.f(), line 3: array index too large\n"},
    {"get inside capacity", [] { array_get(three(), 9, site_f); }, "m.f(), line 3: array index too large\n"},
    {"put through no variable", [] { array_put<String>(nullptr, 0, "x"_s, site_f); },
     "m.f(), line 3: INTERNAL ERROR (NIL array)\n"},
    {"put into not an array",
     [] {
       Array<String> a = not_an_array();
       array_put(&a, 0, "x"_s, site_f);
     },
     "m.f(), line 3: INTERNAL ERROR (not an ARRAY)\n"},
    {"put at -1",
     [] {
       Array<String> a = three();
       array_put(&a, -1, "x"_s, site_f);
     },
     "m.f(), line 3: array index is negative\n"},
    {"put at -1 through NIL",
     [] {
       // A NIL array is a valid start for a put, which would make the array, so here the index is
       // what gets reported, unlike in the get on NIL at -1.
       Array<String> a = nullptr;
       array_put(&a, -1, "x"_s, site_f);
     },
     "m.f(), line 3: array index is negative\n"},
    {"record get from NIL", [] { record_get<Sample>(nullptr, site_f); },
     "m.f(), line 3: cannot dereference NIL record\n"},
    {"record get from not a record", [] { record_get(not_a_record(), site_f); },
     "m.f(), line 3: INTERNAL ERROR (not a RECORD)\n"},
    {"record put through no variable", [] { record_put<Sample>(nullptr, site_f); },
     "m.f(), line 3: INTERNAL ERROR (NIL record)\n"},
    {"record put into not a record",
     [] {
       Sample* s = not_a_record();
       record_put(&s, site_f);
     },
     "m.f(), line 3: INTERNAL ERROR (not a RECORD)\n"},
};

// EXPECT_EXIT runs each statement in a child process, so the abort ends only the child and the
// loop goes on. Eq compares the child's whole standard error, so extra output fails too.
TEST(ArraysDeathTest, ReportsAtTheSiteGiven) {
  for (const Report_case& c : report_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::KilledBySignal(SIGABRT), testing::Eq(c.report));
  }
}

TEST(FailureDeathTest, FatalReportForms) {
  // NIL and the empty string differ here: NIL becomes the word HALT, while an empty text leaves
  // nothing after the colon and space.
  EXPECT_EXIT(fatal_report(site_f, NIL), testing::KilledBySignal(SIGABRT), testing::Eq("m.f(), line 3: HALT\n"));
  EXPECT_EXIT(fatal_report(site_f, ""_s), testing::KilledBySignal(SIGABRT), testing::Eq("m.f(), line 3: \n"));
  // The report must go by the string's length and not stop at the zero byte. The expected text
  // needs the s suffix for the same reason, since a plain literal would end at the zero.
  EXPECT_EXIT(fatal_report(site_main, "a\0b"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("m.main(), line 1: a\0b\n"s));
}

TEST(FailureDeathTest, LongSiteNamesAreReportedWhole) {
  static const std::string function(600, 'g');
  static const Site long_sites[] = {{function, 12345}};
  static const Site_table long_table{"module", long_sites};
  EXPECT_EXIT(fatal_report({&long_table, 0}, "boom"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("module." + function + "(), line 12345: boom\n"));
  EXPECT_EXIT(library_error(false, {&long_table, 0}, 2, "boom"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("module." + function + "(), line 12345: boom (code 2)\n"));
}

// Standard output is made to share the report's file; "pending" has no line end, so it is
// still in the stream's buffer when the report starts.
TEST(FailureDeathTest, OnlyFatalReportFlushesStandardOutputFirst) {
  // The first flush sends out what the stream already held, before descriptor 1 is pointed at
  // standard error. From then on both streams reach the captured file in the order they are
  // written.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        write_stdout("pending "_s);
        fatal_report(site_f, "boom"_s);
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("pending m.f(), line 3: boom\n"));
  // This report and the next have no site and leave the stream alone. The abort drops the buffered
  // text, so "pending" must be missing from the output.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        write_stdout("pending "_s);
        CHR(300);
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("**** QX RUNTIME ERROR: CHR(300): value out of the range [0,255]\n"));
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        write_stdout("pending "_s);
        out_of_memory();
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("OUT OF MEMORY\n"));
}

TEST(FailureDeathTest, RuntimeErrorFormatsMessagesOfAnyLength) {
  // The lengths lie on both sides of 100 and 200 and far beyond, and none may be cut short. With
  // length 0 the prefix is followed directly by the line end.
  for (int n : {0, 1, 99, 100, 101, 199, 200, 1000}) {
    std::string text(static_cast<std::size_t>(n), 'x');
    SCOPED_TRACE(n);
    EXPECT_EXIT(runtime_error("%s", text.c_str()), testing::KilledBySignal(SIGABRT),
                testing::Eq("**** QX RUNTIME ERROR: " + text + "\n"));
  }
  EXPECT_EXIT(runtime_error("%s(%d)", "f", -4), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: f(-4)\n"));
}

TEST(Failure, LibraryErrorWithCodeZeroOnlyClearsTheCode) {
  for (bool trap : {true, false}) {
    String old = "old message"_s;
    error_code = 9;
    error_message = old;
    // Code 0 means success, so the call returns even with trap false, where any other code would
    // abort. The old message stays, so a caller has to look at error_code and not at the text.
    library_error(trap, site_f, 0, "text"_s);
    EXPECT_EQ(error_code, 0);
    EXPECT_TRUE(same(error_message, old));
  }
}

TEST(Failure, TrappedLibraryError) {
  // When trapped, the code stands before the colon, and NIL reads as an empty text instead of the
  // HALT that fatal_report prints.
  const std::pair<String, std::string_view> cases[] = {
      {"text"_s, "m.f(), line 3, code 5: text"},
      {NIL, "m.f(), line 3, code 5: "},
      {""_s, "m.f(), line 3, code 5: "},
  };
  for (const auto& [text, message] : cases) {
    error_code = 0;
    error_message = NIL;
    library_error(true, site_f, 5, text);
    EXPECT_EQ(error_code, 5);
    EXPECT_EQ(error_message.view(), message);
  }
  // A negative code counts as a failure like a positive one; only 0 means none.
  library_error(true, site_decls, -1, "x"_s);
  EXPECT_EQ(error_code, -1);
  EXPECT_EQ(error_message.view(), "m.read_decls(), line 646, code -1: x");
}

TEST(FailureDeathTest, UntrappedLibraryErrorIsAFatalReport) {
  EXPECT_EXIT(library_error(false, site_f, 5, "text"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("m.f(), line 3: text (code 5)\n"));
  // Untrapped, the code follows the text. A NIL text is empty here too, which leaves two spaces
  // before the bracket.
  EXPECT_EXIT(library_error(false, site_f, 5, NIL), testing::KilledBySignal(SIGABRT),
              testing::Eq("m.f(), line 3:  (code 5)\n"));
}

// A caller that takes over a failure and reports it at its own site nests the two prefixes.
TEST(FailureDeathTest, TakenOverFailureNestsThePrefixes) {
  EXPECT_EXIT(
      {
        error_code = 0;
        library_error(true, site_f, 2, "\"g.ebnf\": gone"_s);
        if (error_code != 0) fatal_report(site_decls, error_message);
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("m.read_decls(), line 646: m.f(), line 3, code 2: \"g.ebnf\": gone\n"));
}

// The address-space limit makes the heap refuse the request, as an exhausted one would.
TEST(FailureDeathTest, OutOfMemory) {
#ifdef SYNLINT_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's allocator reports exhaustion itself";
#else
  // Called inside the child process, so the limit never touches the test program itself. The soft
  // limit may not exceed the hard one, hence the minimum of 2 GiB and the existing maximum.
  auto limit_heap = [] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = std::min(rlim_t{2} << 30, limit.rlim_max);
    setrlimit(RLIMIT_AS, &limit);
  };
  EXPECT_EXIT(
      {
        limit_heap();
        checked_alloc(std::size_t{4} << 30);
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("OUT OF MEMORY\n"));
  // Index 1 << 29 needs 536870913 slots, which passes the 2 GiB limit from four bytes a slot on.
  // The report carries no site prefix, although array_put was given one.
  EXPECT_EXIT(
      {
        limit_heap();
        Array<String> a = nullptr;
        array_put(&a, 1 << 29, "x"_s, site_f);
      },
      testing::KilledBySignal(SIGABRT), testing::Eq("OUT OF MEMORY\n"));
#endif
}
}  // namespace
