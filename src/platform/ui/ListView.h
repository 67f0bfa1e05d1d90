#pragma once
// A virtualised list: rows of a fixed height made by MakeItem and filled by BindItem, and only for the rows that
// the viewport shows. Rows scrolled out are rebound to the rows scrolled in.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace Kelvox::Platform {

class ListView : public ScrollView {
 public:
  struct Row {
    int index = 0;
    Element* element = nullptr;
  };

  ListView();

  float FixedItemHeight() const { return itemHeight_; }
  void SetFixedItemHeight(float height);
  void SetMakeItem(std::function<std::unique_ptr<Element>()> make) { makeItem_ = std::move(make); }
  void SetBindItem(std::function<void(Element&, int)> bind) { bindItem_ = std::move(bind); }
  // Called before a row element is bound to another index or dropped.
  void SetUnbindItem(std::function<void(Element&, int)> unbind) { unbindItem_ = std::move(unbind); }
  int ItemCount() const { return itemCount_; }
  void SetItemCount(int count);
  // Rebinds every visible row (the items' data changed).
  void Rebuild();
  // The rows that exist now, in index order.
  std::span<const Row> RealizedRows() const { return rows_; }
  // The row element showing `index`, or null when it is not visible.
  Element* RowElement(int index) const;
  void ScrollToItem(int index);

 protected:
  void OnScrolled() override { Refresh(false); }
  void OnGeometryChanged() override { Refresh(false); }

 private:
  // Makes the realised rows match the visible range; with `rebindAll` every row is bound again.
  void Refresh(bool rebindAll);
  void Unbind(const Row& row);

  float itemHeight_ = 22;
  int itemCount_ = 0;
  std::function<std::unique_ptr<Element>()> makeItem_;
  std::function<void(Element&, int)> bindItem_;
  std::function<void(Element&, int)> unbindItem_;
  std::vector<Row> rows_{};
  bool refreshing_ = false;
};

}  // namespace Kelvox::Platform
