/*
 * Puts the program together and runs its loop. run_app installs the crash hook, fills a builder
 * with plug-ins, states and handlers, has the context built on another thread, then passes it to
 * the builder's run. Failures of the shell or the context come back as exit codes, so the caller
 * decides how the process ends. Empty parts are tolerated except the builder, without which
 * nothing can run.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "app/context_thread.h"
#include "core/crash_log.h"
#include "core/dispatcher.h"
#include "overlay/overlay_state.h"
#include "speech/speech_stubs.h"
#include "store/settings_store.h"

namespace wm {

namespace {

// Builds the context on its own 8 MiB thread while this one waits; none when it faulted.
std::optional<shell::Context> build_context_on_thread(const std::function<shell::Context()>& build) {
  std::optional<shell::Context> context;
  // The lambda may write to the local context because this call waits for the work to end.
  const bool ok = run_on_context_thread([&] {
#ifdef WICKMERE_TEST_FAULTS
    if (const char* f = std::getenv("WICKMERE_TEST_FAULT"); f != nullptr && std::strcmp(f, "context") == 0)
      fault("test fault while generating the application context");
#endif
    context = build ? build() : shell::Context{};
  });
  if (!ok) context.reset();
  return context;
}

int shell_failure(const std::string& shell_name, const std::string& error) {
  write_crash_log("error while running " + shell_name + " application: " + error);
  return 1;
}

}  // namespace

int run_app(StartupParts parts) {
  if (parts.install_crash_hook) parts.install_crash_hook();

  std::unique_ptr<shell::Builder> builder = parts.make_builder ? parts.make_builder() : nullptr;
  if (!builder) return shell_failure("web-view", "no web-view shell is available on this system");

  // Pointers into parts, so no factory is copied; the list's order is the order of registration.
  for (PluginFactory* factory :
       {&parts.single_instance, &parts.dialogs, &parts.global_shortcuts, &parts.updater, &parts.process}) {
    if (*factory) builder->plugin((*factory)());
  }

  auto& states = builder->states();
  states.manage(std::make_shared<OverlayState>());
  states.manage(std::make_shared<VoiceState>());
  states.manage(std::make_shared<SettingsStore>());
  states.manage(std::make_shared<TtsOfflineState>());

  if (parts.url_opener) builder->plugin(parts.url_opener());

  builder->setup(parts.setup ? std::move(parts.setup)
                             : shell::SetupHandler([](shell::App&) { return std::optional<std::string>(); }));
  builder->on_window_event(parts.window_event ? std::move(parts.window_event)
                                              : shell::WindowEventHandler([](auto&, auto&, const auto&) {}));
  // Built once; the handler holds a share of the table, so the table outlives this local and
  // copies of the handler use the same one.
  auto table =
      std::make_shared<const CommandTable>(parts.command_table ? parts.command_table() : CommandTable{});
  builder->on_command(
      [table](shell::App& app, shell::Call call) { return dispatch(*table, app, std::move(call)); });

  auto context = build_context_on_thread(parts.build_context);
  if (!context) {
    // The fault itself is logged on the context thread, so this adds only a line for the terminal.
    std::fputs("wickmere: the generated application context failed while it was being created\n", stderr);
    std::fflush(stderr);
    return 101;
  }

  auto result = builder->run(std::make_shared<const shell::Context>(std::move(*context)));
  if (!result.ok()) return shell_failure(builder->shell_name(), result.error);
  return *result.value;
}

}  // namespace wm
