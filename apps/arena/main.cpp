// arena: the game client.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "content/data/item_tables.h"
#include "engine/automation_driver.h"
#include "engine/runtime.h"
#include "options.h"
#include "wiring.h"
#ifdef __EMSCRIPTEN__
#include "web_page.h"
#endif

int main(int argc, char** argv) {
  // Taken before anything else, so the start-up time logged below includes the table check and the
  // wiring.
  const auto started = std::chrono::steady_clock::now();
  using namespace pa::arena;
  // For designers: check the item tables (built in, or a content folder) and exit.
  if (argc >= 2 && std::string(argv[1]) == "--check-content") {
    if (argc > 3) {
      std::cerr << "usage: arena --check-content [DIR]\n";
      return 2;
    }
    // Without a folder a null pointer is passed, which selects the built-in tables; dir is then
    // unused.
    const std::filesystem::path dir = argc == 3 ? argv[2] : "";
    return pa::content::CheckContent(argc == 3 ? &dir : nullptr, std::cout, std::cerr);
  }
  // The game does not start on item tables that break its rules.
  if (const auto& tables = pa::content::BuiltInItemTables(); !tables.ok()) {
    for (const auto& e : tables.errors)
      std::cerr << "arena: " << e << "\n";
    std::cerr << "arena: " << tables.Summary() << "\n";
    return 1;
  }
  Options options;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "arena: " << error << "\n(arena --help lists the options)\n";
    return 2;
  }
  if (options.help) {
    std::cout << Usage() << "\nscript commands (--script FILE, one per line):\n";
    pa::PrintDriverCommands(std::cout);
    return 0;
  }
  if (options.version) {
    std::cout << "arena " << pa::Application::version() << "\n";
    return 0;
  }
  // Made before the script is opened or the data folder chosen, so a failure here ends the run
  // before any service exists.
  std::unique_ptr<pa::Presenter> presenter = MakePresenter(options, error);
  if (!presenter) {
    std::cerr << "arena: " << error << "\n";
    return 2;
  }
  std::ifstream scriptFile;
  // "-" means standard input, so no file is opened and scriptFile stays unused.
  if (!options.script.empty() && options.script != "-") {
    scriptFile.open(options.script);
    if (!scriptFile) {
      std::cerr << "arena: cannot read the script " << options.script << "\n";
      return 2;
    }
  }

  const std::string dataDir = ResolveDataDir(options);
  pa::RuntimeOptions runtimeOptions;
  runtimeOptions.dataDir = dataDir;
  runtimeOptions.logToFile = true;
  pa::Runtime runtime(runtimeOptions, std::move(presenter));
  std::optional<pa::content::StartupProblemText> problem;
  // Kept in a variable until main ends. It is declared after runtime and therefore destroyed
  // before it. A start-up problem found here is handed on to RegisterContent, which picks the
  // first scene with it in view.
  auto services = WireServices(options, dataDir, runtime, problem);
  const std::string first = RegisterContent(options, problem);
  // An empty name means that --scene asked for something unknown.
  if (first.empty()) {
    std::cerr << "arena: the game starts from its first scene; --scene opens "
              << "\"first\", \"demo\" or \"demo-next\", not " << options.firstScene << "\n";
    return 2;
  }
  if (!runtime.LoadFirstScene(first)) {
    std::cerr << "arena: no scene named " << first << "\n";
    return 2;
  }
  // The start-up budget is measured to here: the first frame's service step.
  runtime.AddPump([started, said = false]() mutable {
    // The pump stays registered after the first frame, so said, kept inside the lambda, makes the
    // later calls return at once.
    if (said) return;
    said = true;
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    spdlog::info("arena: first frame {:.1f} ms after start", ms.count());
  });

  int code = 0;
  if (options.script.empty()) {
#ifdef __EMSCRIPTEN__
    RunInPage(runtime);
#else
    code = runtime.Run();
#endif
  } else {
    pa::AutomationDriver driver(runtime, std::cout);
    // The driver's result becomes the exit code, and the start-up problem below does not alter it.
    code = driver.Run(options.script == "-" ? std::cin : scriptFile);
  }
  // Called while the services still exist, since they are destroyed only when main returns.
  runtime.Clear();
  // A run that could only say why the game cannot start has failed, once the player has read it.
  if (problem && code == 0 && options.script.empty()) code = 1;
  return code;
}
