/*
 * Keeps row elements just for the indices inside the viewport and reuses them as the list scrolls.
 * The height and count setters, Rebuild, scrolling and geometry changes all call Refresh, which
 * sizes the content for the full item count, works out the visible index range, then keeps,
 * rebinds, makes or removes rows. rows_ holds the outcome in index order, and RowElement reads it.
 */
#include "platform/ui/ListView.h"

#include <algorithm>
#include <cmath>

namespace Kelvox::Platform {

ListView::ListView() { SetHorizontalScroller(ScrollerShown::Never); }

void ListView::SetFixedItemHeight(float height) {
  // Refresh divides by the height, so zero, a negative number or NaN becomes 1.
  itemHeight_ = height > 0 ? height : 1;
  Refresh(true);
}

void ListView::SetItemCount(int count) {
  itemCount_ = std::max(0, count);
  Refresh(true);
}

void ListView::Rebuild() { Refresh(true); }

Element* ListView::RowElement(int index) const {
  for (const Row& row : rows_) {
    if (row.index == index) return row.element;
  }
  return nullptr;
}

void ListView::ScrollToItem(int index) {
  if (index < 0 || index >= itemCount_) return;
  const float top = static_cast<float>(index) * itemHeight_;
  const float view = Layout().height;
  Vec2 offset = ScrollOffset();
  // Moves just far enough: with rows of 22 in a view of 100 at offset 0, item 10 ends at 242, so
  // the offset becomes 142.
  if (top < offset.y) offset.y = top;
  else if (top + itemHeight_ > offset.y + view) offset.y = top + itemHeight_ - view;
  SetScrollOffset(offset);
}

void ListView::Unbind(const Row& row) {
  if (unbindItem_) unbindItem_(*row.element, row.index);
}

void ListView::Refresh(bool rebindAll) {
  // Binding may move the list (a row's layout), which asks for a refresh from inside this one.
  if (refreshing_) return;
  refreshing_ = true;
  // Clears the flag even when a callback throws; otherwise later refreshes would return at once.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{refreshing_};
  const Rect view = Layout();
  Content().SetLayout({0, 0, view.width, static_cast<float>(itemCount_) * itemHeight_});
  const float offset = ScrollOffset().y;
  int first = 0;
  int end = 0;
  if (itemCount_ > 0 && makeItem_ && view.height > 0) {
    // At offset 50 with a view of 100 and rows of 22, first is 2 and end is 7, so partly shown
    // rows count.
    first = std::clamp(static_cast<int>(std::floor(offset / itemHeight_)), 0, itemCount_);
    end = std::clamp(static_cast<int>(std::ceil((offset + view.height) / itemHeight_)), first, itemCount_);
  }
  // Rows that stay keep their element; the others are recycled for the newly visible indices.
  std::vector<Row> kept;
  std::vector<Row> spare;
  for (const Row& row : rows_) {
    const bool visible = row.index >= first && row.index < end;
    if (visible && !rebindAll) {
      kept.push_back(row);
    } else {
      Unbind(row);
      spare.push_back(row);
    }
  }
  std::vector<Row> next;
  for (int index = first; index < end; ++index) {
    auto found = std::find_if(kept.begin(), kept.end(), [index](const Row& r) { return r.index == index; });
    Row row;
    if (found != kept.end()) {
      row = *found;
    } else {
      if (!spare.empty()) {
        row.element = spare.back().element;
        spare.pop_back();
      } else {
        row.element = &Content().Insert(makeItem_());
      }
      row.index = index;
      if (bindItem_) bindItem_(*row.element, index);
    }
    row.element->SetLayout({0, static_cast<float>(index) * itemHeight_, view.width, itemHeight_});
    next.push_back(row);
  }
  for (const Row& row : spare) row.element->RemoveFromHierarchy();
  rows_ = std::move(next);
}

}  // namespace Kelvox::Platform
