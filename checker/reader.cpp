// The source reader. A line is read once through the file library and then indexed;
// every line, the last one included, ends with one "\n" character.
#include "checker/reader.h"

#include "checker/diagnostics.h"
#include "checker/options.h"
#include "checker/sites.h"
#include "io/io.h"

int line_no = 1, col = 1;
String line_text;

namespace {
File src_file = nullptr;
bool src_buffered = false;  // as BufferedForReading found it once opened
}  // namespace

namespace reader_detail {
std::int32_t line_pos = 0;
int ch_code = -1;
std::int32_t line_length = 0;
bool col_lags = false;
std::int64_t col_offset = 0;
namespace {
// Zeros, for line_start past the last line: the byte at its index -1 (an empty file's ch
// before any line) and at 0 (after a last line) alike.
constexpr char end_of_file_bytes[scan_padding] = {};
void set_line_start() { line_start = line_text.is_nil() ? end_of_file_bytes + 1 : line_text.object()->bytes; }
}  // namespace

const char* line_start = end_of_file_bytes + 1;

void next_line_or_end() {
  if (line_text.is_nil()) {
    ch_code = -1;
    return;
  }
  if (line_pos == line_text.length()) {
    ch_code = '\n';
    ++line_pos;
    return;
  }
  next_line();
}

void next_line() {
  error_code = 0;
  String done = line_text;  // nothing else refers to a line: symbols copy what they keep
  ReleaseLine(done);
  line_text = src_buffered ? ReadBufferedLineInPlace(true, src_file) : ReadLine(true, src_file);
  if (error_code != 0) fatal_report(at(read_next_line), error_message);
  line_length = line_text.length();
  set_line_start();
  if (line_text.is_nil())
    ch_code = -1;
  else
    ch_code = static_cast<unsigned char>(line_start[0]);  // an empty line's padding begins with its line feed
  line_pos = 1;
  if (opt_print_source && !line_text.is_nil()) print_source_line();
}
}  // namespace reader_detail

void open_source(String name) {
  error_code = 0;
  Open(true, src_file, name, "r"_s);
  if (error_code != 0) fatal_report(at(open_grammar), error_message);
  src_buffered = BufferedForReading(src_file);
  line_no = 1;
  col = 1;
  error_code = 0;
  line_text = ReadLine(true, src_file);
  if (error_code != 0) fatal_report(at(read_first_line), error_message);
  reader_detail::line_length = line_text.length();
  reader_detail::set_line_start();
  reader_detail::ch_code = -1;
  if (opt_print_source) print_source_line();
  read_ch();
}

void skip_to(std::int32_t to) {
  for (std::int32_t i = ch_index(); i < to; ++i)
    col = line_text.byte(i) != '\t' ? col + 1 : col <= INT_MAX - tab_size ? col + tab_size : INT_MAX;
  reader_detail::land(to);
}

void print_source_line() {
  print_out(int_to_string(line_no));
  print_out(":\t"_s);
  print_out(line_text);
  print_out("\n"_s);
}
