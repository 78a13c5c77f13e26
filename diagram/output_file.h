// Where the page or an SVG file goes. A regular file is written as a temporary file in the
// same folder and renamed over the old one only once it is complete, so that a failed run
// leaves the old file as it was; anything else (a FIFO, a device, a terminal) is written
// directly and never renamed over.
#pragma once

#include <string>

#include "diagram/text_buffer.h"

class Output_file {
 public:
  Output_file() = default;
  Output_file(const Output_file&) = delete;
  Output_file& operator=(const Output_file&) = delete;
  ~Output_file();

  // Standard output, written through the descriptor.
  void open_stdout();
  // path as described above; false with errno set when it cannot be opened.
  bool open(const std::string& path);

  // The pieces of the output are appended here; flush_if_full keeps it small.
  Text_buffer text;
  void flush_if_full() {
    if (text.size() >= flush_size) flush();
  }
  void flush();

  // Writes what is left and puts a temporary file in place. false with errno set when
  // something could not be written; a temporary file is then removed.
  bool close();

 private:
  static constexpr std::size_t flush_size = std::size_t{1} << 16;
  int fd_ = -1;
  bool own_fd_ = false;
  int errno_ = 0;          // the first failure; later output is dropped
  std::string temp_path_;  // empty unless writing a temporary file
  std::string final_path_;
};
