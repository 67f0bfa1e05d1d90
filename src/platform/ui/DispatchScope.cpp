#include "platform/ui/DispatchScope.h"

#include <deque>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

namespace {

struct DispatchState {
  int depth = 0;
  std::vector<std::unique_ptr<Element>> graveyard;
  // A deque, so growing it for a nested scope leaves the outer scopes' lists where they are.
  std::deque<std::vector<Element*>> scratch;
};

DispatchState& State() {
  thread_local DispatchState state;
  return state;
}

}  // namespace

DispatchScope::DispatchScope() {
  DispatchState& state = State();
  ++state.depth;
  if (state.scratch.size() < static_cast<size_t>(state.depth)) state.scratch.emplace_back();
}

DispatchScope::~DispatchScope() {
  DispatchState& state = State();
  if (state.depth > 1) {
    --state.depth;
    return;
  }
  // Still counted as busy while the dead are destroyed, so destructors that remove more elements bury them too;
  // the loop takes those as well.
  while (!state.graveyard.empty()) {
    std::vector<std::unique_ptr<Element>> dead = std::move(state.graveyard);
    state.graveyard.clear();
    dead.clear();
  }
  --state.depth;
}

std::vector<Element*>& DispatchScope::Scratch() {
  DispatchState& state = State();
  return state.scratch[static_cast<size_t>(state.depth - 1)];
}

void DispatchScope::Bury(std::unique_ptr<Element> element) {
  DispatchState& state = State();
  if (state.depth == 0) return;  // destroyed here, by `element` going out of scope
  state.graveyard.push_back(std::move(element));
}

bool DispatchScope::Busy() { return State().depth > 0; }

}  // namespace Kelvox::Platform
