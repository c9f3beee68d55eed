#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/ref.h"

namespace fw {

// An item of a menu tree: a menu (an item with children) or a command. Items are shared by
// reference count; the tree holds its children.
class MenuItem {
 public:
  virtual ~MenuItem() = default;

  std::string Name;  // the key by which the item is found and its handler bound
  std::string Text;  // the label the user sees
  bool AutoEnabled = true;
  bool Visible = true;
  std::string Shortcut;  // such as "Cmd+Q"; empty for none

  // Appends `item` after the existing children. Raises NilObjectException for Nil and
  // UnsupportedOperationException for an item that would make the tree hold itself.
  void AddMenu(Ref<MenuItem> item);

  // The direct child named `name`, or Nil.
  Ref<MenuItem> Child(const std::string& name) const;

  // The first item named `name` anywhere below this one (depth first, in the children's order), or
  // Nil.
  Ref<MenuItem> Lookup(const std::string& name) const;

  std::size_t Count() const { return children_.size(); }
  // The child at `index` (0 for the first), or Nil past the last.
  Ref<MenuItem> Item(std::size_t index) const;

  // What choosing the item does before any handler bound to its name: true when the item handled
  // the choice itself.
  virtual bool Event_Action() { return false; }

 private:
  bool Contains(const MenuItem* item) const;

  std::vector<Ref<MenuItem>> children_;
};

// The root of an application's menus: its children are the menus shown in the bar.
class MenuBar : public MenuItem {};

// An item that belongs in the application's own menu, such as its About item.
class ApplicationMenuItem : public MenuItem {};

// The item that quits the application. Choosing it quits through the framework with exit code 0;
// no handler of the program is needed.
class QuitMenuItem : public MenuItem {
 public:
  bool Event_Action() override;
};

}  // namespace fw
