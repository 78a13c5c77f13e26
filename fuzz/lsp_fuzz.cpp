// Fuzzing harness of synlint-lsp, not part of the product: one input is one session of the
// server, a sequence of messages that the input's bytes pick (see the ops below), each sent
// through the framing as a client would send it, and raw bytes fed to the framing as they are.
// Everything the server writes must be valid JSON-RPC in valid UTF-8, and no check may end
// abnormally: either is a fault, and the harness aborts so that the fuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

#include "lsp/framing.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace {
struct Input {
  std::string bytes;
  std::size_t at = 0;
  bool done() const { return at >= bytes.size(); }
  unsigned byte() { return done() ? 0 : static_cast<unsigned char>(bytes[at++]); }
  std::string take(std::size_t n) {
    std::string s = bytes.substr(std::min(at, bytes.size()), n);
    at += s.size();
    return s;
  }
};

// JSON strings hold text: a byte that is not valid UTF-8 stands for the character of its value
std::string as_text(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    int n = utf8_sequence(s, i);
    if (n > 0) {
      out.append(s, i, static_cast<std::size_t>(n));
      i += static_cast<std::size_t>(n);
    } else {
      auto b = static_cast<unsigned char>(s[i++]);
      out += static_cast<char>(0xC0 | b >> 6);
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

const char* const requests[] = {
    "textDocument/hover", "textDocument/definition", "textDocument/references", "textDocument/documentHighlight",
    "textDocument/prepareRename", "textDocument/documentSymbol", "textDocument/completion",
    "textDocument/semanticTokens/full", "textDocument/unknown", "initialize"};

using harness::read_input;

void check_output(const std::string& text, bool show) {
  if (show) std::printf("%s\n", text.c_str());
  // the parser refuses invalid UTF-8 and malformed JSON, which the server must never send
  json m = json::parse(text);
  if (!m.contains("jsonrpc") || m["jsonrpc"] != "2.0") std::abort();
  if (m.contains("method") && m["method"] == "textDocument/publishDiagnostics")
    for (const json& d : m["params"]["diagnostics"])
      if (d["message"].get<std::string>().rfind("the check ended abnormally", 0) == 0) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::abort();
      }
}
}  // namespace

int main(int argc, char** argv) {
  bool show = argc == 3 && std::string(argv[1]) == "--show";
  if (argc != 2 && !show) {
    std::fprintf(stderr, "usage: lsp_fuzz [--show] INPUT\n  --show  print the server's messages\n");
    return 2;
  }
  Input in;
  if (!read_input(argv[argc - 1], in.bytes)) {
    std::perror(argv[argc - 1]);
    return 2;
  }
  Server_options options;
  options.debounce_ms = 0;
  options.timeout_ms = 5000;
  Server server(options, [show](const std::string& m) { check_output(m, show); });
  Framer framer;
  auto pump = [&] {
    Framer::Frame f;
    while (!server.exited() && framer.next(f)) {
      if (f.ok) server.receive(f.body);
      else server.frame_error(f.body);
    }
  };
  std::int64_t id = 0, version = 0;
  auto send = [&](json m) {
    m["jsonrpc"] = "2.0";
    framer.feed(frame(m.dump()));
    pump();
  };
  auto request = [&](const std::string& method, json params) {
    send({{"id", ++id}, {"method", method}, {"params", std::move(params)}});
  };
  request("initialize", {{"capabilities", json::object()}});

  const std::string uris[] = {"file:///a.ebnf", "file:///b.ebnf"};
  while (!in.done() && !server.exited()) {
    unsigned op = in.byte();
    json doc = {{"uri", uris[op / 16 % 2]}};
    auto position = [&] { return json{{"line", in.byte() % 64}, {"character", in.byte()}}; };
    switch (op % 10) {
    case 0: {  // raw bytes to the framing
      framer.feed(in.take(in.byte()));
      pump();
      break;
    }
    case 1: {  // open with a text
      std::size_t n = in.byte() | in.byte() << 8;
      doc["text"] = as_text(in.take(n));
      doc["version"] = ++version;
      doc["languageId"] = "ebnf";
      send({{"method", "textDocument/didOpen"}, {"params", {{"textDocument", doc}}}});
      break;
    }
    case 2: {  // the whole text changed
      std::size_t n = in.byte() | in.byte() << 8;
      doc["version"] = ++version;
      send({{"method", "textDocument/didChange"}, {"params", {{"textDocument", doc}, {"contentChanges", {{{"text", as_text(in.take(n))}}}}}}});
      break;
    }
    case 3: {  // a range replaced
      json range = {{"start", position()}, {"end", position()}};
      doc["version"] = ++version;
      std::string text = as_text(in.take(in.byte() % 32));
      send({{"method", "textDocument/didChange"}, {"params", {{"textDocument", doc}, {"contentChanges", {{{"range", range}, {"text", text}}}}}}});
      break;
    }
    case 4: {
      const char* method = requests[in.byte() % std::size(requests)];
      request(method, {{"textDocument", doc}, {"position", position()}, {"context", {{"includeDeclaration", true}}}});
      break;
    }
    case 5:
      request("textDocument/codeAction", {{"textDocument", doc}, {"range", {{"start", position()}, {"end", position()}}},
                                          {"context", {{"diagnostics", json::array()}}}});
      break;
    case 6: {
      json p = {{"textDocument", doc}, {"position", position()}};
      p["newName"] = as_text(in.take(in.byte() % 16));
      request("textDocument/rename", p);
      break;
    }
    case 7: send({{"method", "textDocument/didClose"}, {"params", {{"textDocument", doc}}}}); break;
    case 8: server.settle(); break;
    default:
      request("shutdown", json::object());
      if (in.byte() % 2) send({{"method", "exit"}});
      break;
    }
  }
  server.settle();
  server.stop();
  return 0;
}
