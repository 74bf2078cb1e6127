#include "core/dispatcher.h"

#include <memory>

#include "core/crash_log.h"

namespace wm {

Answer run_command(const CommandTable::Entry& entry, shell::App& app, const shell::Call& call) {
  try {
    Args args(call.name, call.args, call.bytes_payload);
    CommandContext context{app, call.window_label, args};
    return entry.handler(context);
  } catch (const ArgError& e) {
    return Answer::failure(e.what());
  } catch (const Fault& e) {
    report_fault(std::current_exception());
    return Answer::failure(e.what());
  } catch (const std::exception& e) {
    return Answer::failure(e.what());
  } catch (...) {
    return Answer::failure("the command " + call.name + " failed with an unknown error");
  }
}

bool dispatch(const CommandTable& table, shell::App& app, shell::Call call) {
  const CommandTable::Entry* found = table.find(call.name);
  if (found == nullptr) return false;

  if (found->runs == Runs::MainThread) {
    Answer answer = run_command(*found, app, call);
    if (call.reply) call.reply(std::move(answer));
    return true;
  }

  // The task owns the call and a copy of the entry: it may outlive this table's caller.
  auto task = [entry = *found, &app, call = std::make_shared<shell::Call>(std::move(call))]() {
    Answer answer = run_command(entry, app, *call);
    if (call->reply) call->reply(std::move(answer));
  };
  if (found->runs == Runs::Task)
    app.spawn(std::move(task));
  else
    app.spawn_blocking(std::move(task));
  return true;
}

}  // namespace wm
