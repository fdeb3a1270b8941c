// The boundary's operations in a native process, for the parity tests and the benchmark:
// many calls through one process, read from standard input, answered on standard output.
//
//   CALL <operation> <bytes>\n<request>          → <bytes>\n<answer>
//   TIME <operation> <runs> <bytes>\n<request>   → <bytes>\n{"seconds":[…]}  one figure a run
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "boundary.h"

namespace {

using pw::wasm::Operation;

Operation lookup(const std::string& name) {
  if (Operation op = pw::wasm::find(pw::wasm::coreOperations(), name)) return op;
  return pw::wasm::find(pw::wasm::diagramOperations(), name);
}

void reply(const std::string& text) {
  std::cout << text.size() << '\n';
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string command, name;
  while (std::cin >> command >> name) {
    std::size_t runs = 1, size = 0;
    if (command == "TIME") std::cin >> runs;
    std::cin >> size;
    std::cin.get();  // the line feed
    std::string request(size, '\0');
    std::cin.read(request.data(), static_cast<std::streamsize>(size));
    if (!std::cin || (command != "CALL" && command != "TIME")) {
      std::cerr << "pw_boundary: malformed request\n";
      return 2;
    }
    const Operation op = lookup(name);
    if (command == "CALL") {
      reply(pw::wasm::answer(op, request));
      continue;
    }
    std::string seconds = "{\"seconds\":[";
    for (std::size_t i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::string out = pw::wasm::answer(op, request);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (i) seconds += ',';
      char figure[32];
      std::snprintf(figure, sizeof figure, "%.9f", took.count());
      seconds += figure;
      if (out.empty()) return 3;
    }
    reply(seconds + "]}");
  }
  std::cout.flush();
  return 0;
}
