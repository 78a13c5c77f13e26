// The language server: JSON-RPC messages in, responses and notifications out, one check
// process per open document at a time.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/check.h"
#include "lsp/text.h"

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Server_options {
  Check_options check;
  int debounce_ms = 10;     // changes closer than this are a burst, which gives one check
  int timeout_ms = 10000;   // a check that takes longer is ended and reported
  int max_running = 4;      // check processes at a time; more open documents wait their turn
};

// A check's result with the text it was made from and the indexes the requests use.
struct Checked {
  std::int64_t version = 0;
  std::string text;
  Line_table lines;
  Column_map columns;
  Check_result r;
  std::vector<std::vector<std::int32_t>> occurrences;  // the name tokens of each name entry
  std::vector<std::int32_t> rule_of_token;             // the rule a name token defines, else -1
  bool angle_style = false;                            // some name is written <SOME ID>
};

struct Document {
  std::string uri;
  std::string text;
  std::int64_t version = 0;
  std::shared_ptr<const Checked> checked;
  bool due = false;  // a check is wanted at due_at
  Clock::time_point due_at;
  Clock::time_point changed_at;  // of the last change
  Check_process process;  // pid > 0 while one runs
  std::int64_t process_version = 0;
  std::string process_text;
  Clock::time_point started_at;
  // the rules' texts, nullable and FIRST for hover and completion, checked when first asked
  // for, and the version they are of
  std::shared_ptr<const Check_result> details;
  std::int64_t details_version = -1;
};

class Server {
 public:
  using Sender = std::function<void(const std::string& body)>;  // one message's JSON text
  Server(Server_options options, Sender send);
  ~Server();

  // one frame's body, or a frame that could not be read
  void receive(const std::string& body);
  void frame_error(const std::string& why);

  // The check processes' pipes, for poll, and the milliseconds until the next due check
  // or time-out (-1: none).
  void poll_fds(std::vector<pollfd>& fds) const;
  int poll_timeout() const;
  // Reads what the checks sent, finishes those done, starts those due.
  void service();
  // Waits for every wanted check to finish; for tests and the fuzzing harness.
  void settle();

  bool exited() const { return exit_status_ >= 0; }
  int exit_status() const { return exit_status_; }
  // ends every check process
  void stop();

 private:
  void send(const json& message);
  void dispatch(const json& message);
  void respond(const json& id, json result);
  void respond_error(const json& id, int code, const std::string& message);
  json handle_request(const std::string& method, const json& params);
  void handle_notification(const std::string& method, const json& params);

  Document& document(const json& params);  // of params.textDocument.uri; throws when not open
  const Checked& fresh(Document& d);        // the checked state of the text as it is now
  const Check_result& details(Document& d, const Checked& c);

  void changed(Document& d, bool at_once);
  void start(Document& d);
  void complete(Document& d);
  void install(Document& d, Check_result r, std::int64_t version, std::string text);
  void publish(const Document& d);

  Server_options options_;
  Sender send_;
  std::map<std::string, Document> documents_;
  bool initialized_ = false, shut_down_ = false;
  int exit_status_ = -1;
};

// The semantic tokens legend, for tests: token types and modifiers.
json semantic_legend();
