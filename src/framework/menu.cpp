/*
 * Keeps a menu tree of reference-counted items. AddMenu appends a child after checking that it is
 * not Nil and would not make the tree contain itself. The finders walk children_ in order, and
 * Lookup recurses depth first through every descendant. Contains is the same recursive walk,
 * comparing by pointer, and AddMenu uses it.
 */
#include "framework/menu.h"

#include <utility>

#include "framework/event_loop.h"

namespace fw {

void MenuItem::AddMenu(Ref<MenuItem> item) {
  if (!item) throw NilObjectException();
  // A tree that holds itself would keep its items alive for ever and send every lookup round in
  // circles.
  if (item.get() == this || item->Contains(this))
    throw UnsupportedOperationException("A menu item cannot be added below itself.");
  children_.push_back(std::move(item));
}

Ref<MenuItem> MenuItem::Child(const std::string& name) const {
  for (const auto& child : children_)
    if (child->Name == name) return child;
  return Ref<MenuItem>();
}

Ref<MenuItem> MenuItem::Lookup(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->Name == name) return child;
    if (auto found = child->Lookup(name)) return found;
  }
  return Ref<MenuItem>();
}

Ref<MenuItem> MenuItem::Item(std::size_t index) const {
  // An index past the end gives Nil rather than throwing.
  return index < children_.size() ? children_[index] : Ref<MenuItem>();
}

bool MenuItem::Contains(const MenuItem* item) const {
  for (const auto& child : children_)
    if (child.get() == item || child->Contains(item)) return true;
  return false;
}

bool QuitMenuItem::Event_Action() { Quit(0); }

}  // namespace fw
