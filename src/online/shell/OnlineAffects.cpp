/*
 * Shows the player's active affects as a row of icon buttons, each with a clock and a tooltip,
 * plus one details label for the selected icon. ReceiveAffect turns world events into entries: an
 * entry stands for one catalog definition and holds an application for each point it changes, and
 * it goes when its last application is removed. TickDue redraws the clocks and rewords the texts
 * if the language or content has changed. Entries are owned by active_, while selected_ and the
 * click handlers only point at them, so removal has to clear the selection too.
 */
#include "online/shell/OnlineAffects.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/assets/Texture.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

using Platform::Element;

void Hide(Element& element, bool hidden) {
  element.InlineStyle().display = hidden ? Platform::Display::None : Platform::Display::Flex;
}

}  // namespace

OnlineAffects::OnlineAffects(Element& document)
    : time_(&Platform::Runtime::Current().Get<Platform::FrameTime>()),
      catalog_(AffectCatalog::Load()),
      wordedIn_(GameText::Language()),
      contentSubscription_(PatchContent::ContentChanged([this] { contentChanged_ = true; })) {
  Element* safeArea = document.Find(SafeAreaName);
  inSafeArea_ = safeArea != nullptr;
  // Without a safe area the bar hangs directly in the document, and inSafeArea_ later tells Select
  // not to reorder it there.
  Element& parent = inSafeArea_ ? *safeArea : document;

  auto bar = std::make_unique<Element>(std::string(BarName));
  bar->AddClass(BarName);
  bar->SetPicking(Platform::PickingMode::Ignore);
  auto& details = bar->Add<Platform::Label>();
  details.SetName(std::string(DetailsName));
  details.AddClass(DetailsName);
  details.SetRichText(false);
  details.SetPicking(Platform::PickingMode::Ignore);
  Hide(details, true);
  details_ = &details;
  bar_ = &parent.Insert(std::move(bar));
}

OnlineAffects::~OnlineAffects() { Dispose(); }

void OnlineAffects::Dispose() {
  contentSubscription_.Reset();
  // Cleared before active_, which owns the entry it points to. Once bar_ is reset below,
  // ReceiveAffect and TickDue return early, so late events do nothing.
  selected_ = nullptr;
  active_.clear();
  details_.Reset();
  Element* bar = bar_.Get();
  bar_.Reset();
  if (bar != nullptr && bar->Parent() != nullptr) bar->RemoveFromHierarchy();
}

bool OnlineAffects::Blocks(const Element& element) const {
  const Element* bar = bar_.Get();
  return bar != nullptr && bar->Contains(&element);
}

void OnlineAffects::ReceiveAffect(const WorldEvent& event, uint32_t ownVid) {
  if ((event.Vid != 0 && event.Vid != ownVid) || !bar_) return;
  // Only PointAffectType is told apart by point in the catalog. For that type an X of 5 looks up
  // (type, 5); for another type the same X looks up (type, 0), and X merely names the application
  // inside the entry.
  const int32_t point = event.Type == PointAffectType ? event.X : 0;
  // Any kind other than AffectAdd is handled as a removal, so callers must pass only affect
  // events.
  if (event.Kind == WorldKind::AffectAdd) {
    Add(event, point);
  } else {
    Remove(event, point);
  }
}

void OnlineAffects::Add(const WorldEvent& event, int32_t point) {
  const AffectCatalog::Definition* definition = catalog_ ? catalog_->Find(event.Type, point) : nullptr;
  if (definition == nullptr) return;
  Entry* found = Find(*definition);
  Entry& entry = found != nullptr ? *found : Create(*definition);

  const double now = time_->UnscaledTime();
  // Received at time 100, a Duration of 30 gives Expires 130 and a timed application. A Duration
  // of 0, a negative one or one above LongestTimed is untimed and reads as permanent.
  const Application application{.Point = event.X,
                                .Value = event.Value,
                                .Expires = now + std::max(event.Duration, 0),
                                .Timed = event.Duration >= 1 && event.Duration <= LongestTimed};
  // An application with the same point is replaced, so a renewed affect restarts its clock instead
  // of adding a second line. The replacement starts with an empty Line, which stays empty when the
  // value is 0.
  const auto same = std::ranges::find(entry.Applications, event.X, &Application::Point);
  Application& stored = same != entry.Applications.end() ? (*same = application)
                                                          : entry.Applications.emplace_back(application);
  if (found == nullptr) entry.Name = NameOf(*definition);
  if (stored.Value != 0) stored.Line = BonusLine(stored.Point, stored.Value, ItemsOrNull());
  Render(entry);
  if (selected_ == &entry) RefreshDetails();
}

void OnlineAffects::Remove(const WorldEvent& event, int32_t point) {
  const AffectCatalog::Definition* definition = catalog_ ? catalog_->Find(event.Type, point) : nullptr;
  Entry* entry = definition != nullptr ? Find(*definition) : nullptr;
  if (entry == nullptr) return;
  const auto same = std::ranges::find(entry->Applications, event.X, &Application::Point);
  // A removal for a point the entry does not hold changes nothing.
  if (same == entry->Applications.end()) return;
  entry->Applications.erase(same);

  if (!entry->Applications.empty()) {
    // The tooltip loses the line now rather than at the next refresh.
    Render(*entry);
    if (selected_ == entry) RefreshDetails();
    return;
  }
  if (Platform::Button* button = entry->Button.Get()) button->RemoveFromHierarchy();
  // Taken before the erase, which destroys the entry and leaves the pointer dangling. The
  // selection is then cleared ahead of RefreshDetails, which would otherwise describe the
  // destroyed entry.
  const bool wasSelected = selected_ == entry;
  std::erase_if(active_, [&](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
  if (wasSelected) {
    selected_ = nullptr;
    RefreshDetails();
  }
}

OnlineAffects::Entry* OnlineAffects::Find(const AffectCatalog::Definition& definition) {
  // Matched by the definition's address, not its contents, so entries rely on the catalog that
  // produced them staying alive and its map nodes staying put.
  const auto found = std::ranges::find(active_, &definition, &Entry::Definition);
  return found == active_.end() ? nullptr : found->get();
}

OnlineAffects::Entry& OnlineAffects::Create(const AffectCatalog::Definition& definition) {
  auto entry = std::make_unique<Entry>();
  entry->Definition = &definition;

  auto button = std::make_unique<Platform::Button>();
  button->SetName(definition.type == PointAffectType
                      ? fmt::format("{}{}-{}", IconPrefix, definition.type, definition.point)
                      : fmt::format("{}{}", IconPrefix, definition.type));
  button->AddClass(IconClass);
  if (definition.debuff) button->AddClass(DebuffClass);
  Element& art = button->Add<Element>();
  art.AddClass(ArtClass);
  art.SetPicking(Platform::PickingMode::Ignore);
  const std::string textureName = fmt::format("{}{}", TextureFolder, definition.icon);
  if (auto texture = PatchContent::Load<Platform::Texture>(textureName)) {
    art.InlineStyle().backgroundImage = std::move(texture);
  } else if (std::ranges::find(missingIcons_, textureName) == missingIcons_.end()) {
    Platform::Log::Warning(fmt::format("The buff bar found no texture \"{}\"; the icon has no picture", textureName));
    missingIcons_.push_back(textureName);
  }
  auto& clock = button->Add<Platform::Label>();
  clock.AddClass(ClockClass);
  clock.SetRichText(false);
  clock.SetPicking(Platform::PickingMode::Ignore);
  entry->Clock = &clock;

  // Needs a live bar; ReceiveAffect has checked that before Add gets here.
  Element& bar = *bar_;
  // Before the details label, which stays last: icons stand in order of first arrival.
  const std::optional<size_t> beforeDetails =
      details_ && bar.ChildCount() > 0 ? std::optional(bar.ChildCount() - 1) : std::nullopt;
  // With three icons and the details label there are four children, so the new button goes in at
  // index 3 and pushes the label to 4.
  auto& inserted = static_cast<Platform::Button&>(bar.Insert(std::move(button), beforeDetails));
  entry->Button = &inserted;
  // The entry lives on the heap, so this pointer stays valid for the click handler when active_
  // grows and moves its unique_ptrs.
  Entry* raw = entry.get();
  entry->Click = inserted.OnClick([this, raw] { Select(*raw); });
  active_.push_back(std::move(entry));
  return *raw;
}

void OnlineAffects::Select(Entry& entry) {
  // Choosing the selected icon again clears the selection, which hides the details.
  selected_ = selected_ == &entry ? nullptr : &entry;
  // Raises the bar above its siblings in the safe area, and only when something has just been
  // selected.
  if (Element* bar = bar_.Get(); selected_ != nullptr && inSafeArea_ && bar != nullptr) bar->BringToFront();
  RefreshDetails();
}

void OnlineAffects::TickDue() {
  if (!bar_) return;
  // Counted from the present time, not from the previous due time, so a long gap leads to one
  // refresh rather than a run of overdue ones. The due time is not checked here.
  nextRefresh_ = time_->UnscaledTime() + RefreshSeconds;
  Refresh();
}

void OnlineAffects::Refresh() {
  WordAllIfStale();
  for (const std::unique_ptr<Entry>& entry : active_) Render(*entry);
  RefreshDetails();
}

void OnlineAffects::WordAllIfStale() {
  // The content subscription only sets a flag, so the rewording waits for the next refresh. Both
  // causes are cleared together below, and a change of both costs one pass.
  if (!contentChanged_ && GameText::Language() == wordedIn_) return;
  contentChanged_ = false;
  wordedIn_ = GameText::Language();
  // Fetched once for the whole pass, and not at all when there is nothing to word.
  const OriginalItemInfo* items = active_.empty() ? nullptr : ItemsOrNull();
  for (const std::unique_ptr<Entry>& entry : active_) Word(*entry, items);
}

void OnlineAffects::Word(Entry& entry, const OriginalItemInfo* items) {
  entry.Name = NameOf(*entry.Definition);
  for (Application& application : entry.Applications) {
    // A value of 0 also clears an old line, and Describe skips empty lines.
    application.Line = application.Value != 0 ? BonusLine(application.Point, application.Value, items) : std::string();
  }
}

void OnlineAffects::Render(Entry& entry) {
  // An expiry of 130 read at 64.5 leaves 65.5, rounded up to 66 and shown as "1m 6s". A timed
  // clock that runs out stays at "0s", since the entry goes only with a removal event.
  if (Platform::Label* clock = entry.Clock.Get()) clock->SetText(Remaining(entry));
  if (Platform::Button* button = entry.Button.Get()) button->SetTooltip(Describe(entry));
}

void OnlineAffects::RefreshDetails() {
  Platform::Label* details = details_.Get();
  if (details == nullptr) return;
  // Follows the selection alone, so each change of selected_ needs this call to show or hide the
  // label.
  Hide(*details, selected_ == nullptr);
  details->SetText(selected_ != nullptr ? Describe(*selected_) : std::string());
}

}  // namespace Kelvox::Network
