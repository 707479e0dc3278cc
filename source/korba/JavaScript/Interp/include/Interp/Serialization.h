// Settings records moved between storage forms: a model (a tree of named, typed node
// descriptions) is walked by a transfer routine that enters the same path in a source and a
// target archive and lets the target copy each value. This holds the common interfaces, the
// typed value nodes and their factory, the in-memory archive and the archive that builds
// script objects.
#pragma once

#include "Interp/ScriptValues.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Serialization {

enum EBasicSerializationType : int32_t {
  kContainer = 0,
  kBoolean = 1,
  kInteger = 2,
  kText = 3,
  kRelativeTo = 4,       // 1 document, other site
  kAccessMethod = 5,     // 0 FTP, 1 local/network, 2 none, 3 source control, 4 WebDAV
  kTriState = 6,
  kServerKind = 7,       // 1 web server, 2 application server
  kAlignment = 8,        // 0 left, 1 right, 2 centre
  kSslAuthMode = 9,      // 0 encryption only, 1 trusted certificate, other valid certificate
  kOutputLocation = 10,
  kCompassConfig = 11,
  kBourbonFiles = 12,
  kBourbonNeatFiles = 13,
  kBourbonBittersFiles = 14,
};
constexpr int32_t kKindCount = 15;

// Names compare case-insensitively by ASCII rules.
bool NamesEqual(const std::string& a, const std::string& b);

// A tree node owning its children.
class Node {
 public:
  explicit Node(std::string name) : name_(std::move(name)) {}
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual Node* GetParent() const { return parent_; }
  virtual int GetChildCount() const { return int(children_.size()); }
  // The index-th child (from 0) with that name, or null.
  virtual Node* FindChild(const std::string& name, int index) const;
  virtual Node* GetChildAt(int index) const;
  virtual int CountChildren(const std::string& name) const;
  // Takes ownership; null for a null child.
  virtual Node* AddChild(Node* child);
  virtual void SetParent(Node* node) { parent_ = node; }

  const std::string& GetName() const { return name_; }

 private:
  Node* parent_ = nullptr;
  std::string name_;
  std::vector<Node*> children_;
};

// A model node: the description of one element of a settings record.
class SerModelNode : public Node {
 public:
  SerModelNode(std::string name, EBasicSerializationType kind, bool repeated)
      : Node(std::move(name)), kind_(kind), repeated_(repeated) {}
  EBasicSerializationType GetKind() const { return kind_; }
  bool IsRepeated() const { return repeated_; }

 private:
  EBasicSerializationType kind_;
  bool repeated_;
};

struct NoValue {};
template <EBasicSerializationType K>
using ValueOf = std::conditional_t<K == kText, std::u16string,
                                   std::conditional_t<K == kContainer, NoValue, int32_t>>;

template <EBasicSerializationType K>
class ValueNode : public Node {
 public:
  explicit ValueNode(std::string name) : Node(std::move(name)) {}
  ValueOf<K> value{};
};

// Makes nodes of a kind from a name. Tag tells the factories of different archives apart.
template <class Tag>
class Factory {
 public:
  using Creator = Node* (*)(const std::string& name);
  // Refused (false) when the kind has a creator already; the first one stays.
  bool Register(int32_t kind, Creator creator) {
    return creators_.emplace(kind, creator).second;
  }
  Node* Create(int32_t kind, const std::string& name) const {
    auto it = creators_.find(kind);
    return it == creators_.end() ? nullptr : it->second(name);
  }

 private:
  std::map<int32_t, Creator> creators_;
};

struct GenericTag {};
using GenericArchiveFactoryType = Factory<GenericTag>;
// Made on first use with a creator of ValueNode<kind> for each of the 15 kinds.
GenericArchiveFactoryType& GenericArchiveFactory();

class ArchiveIterator {
 public:
  virtual ~ArchiveIterator() = default;
  virtual Node* EnterNode(const std::string& name, int32_t kind, int index) = 0;
  virtual Node* EnterNode(const std::string& name, int32_t kind) { return EnterNode(name, kind, 0); }
  virtual int CountChildren(const std::string& name) = 0;
  virtual Node* LeaveNode() = 0;
  virtual Node* GetCurrentNode() = 0;
  virtual int GetMode() = 0;
};

class Archive {
 public:
  virtual ~Archive() = default;
  virtual bool Begin() = 0;
  virtual void End() = 0;
  // 1 = write, 0 = read. The caller owns the iterator.
  virtual ArchiveIterator* CreateIterator(int mode) = 0;
  // Copies one value between the other archive's node and this archive's node, into this
  // archive in write mode and out of it in read mode.
  virtual bool TransferValue(int32_t kind, Node* other, Node* own) = 0;
  virtual int GetMode() = 0;
};

// A tree of value nodes over a factory; the archive owns the root.
template <class FactoryT>
class TreeArchiveIterator : public ArchiveIterator {
 public:
  TreeArchiveIterator(int mode, Node** rootSlot, const FactoryT& factory)
      : mode_(mode), rootSlot_(rootSlot), factory_(factory) {}
  using ArchiveIterator::EnterNode;

  Node* EnterNode(const std::string& name, int32_t kind, int index) override {
    if (mode_ == 1) {
      Node* node = factory_.Create(kind, name);
      if (!node) return nullptr;
      if (current_) {
        current_->AddChild(node);
      } else {
        delete *rootSlot_;
        *rootSlot_ = node;
      }
      return current_ = node;
    }
    if (!*rootSlot_) return nullptr;
    Node* found = nullptr;
    // Below a node that was not found nothing is found either.
    if (misses_ == 0) {
      if (current_) found = current_->FindChild(name, index);
      else if (NamesEqual((*rootSlot_)->GetName(), name)) found = *rootSlot_;
    }
    if (!found) {
      ++misses_;
      return nullptr;
    }
    return current_ = found;
  }
  int CountChildren(const std::string& name) override {
    return current_ ? current_->CountChildren(name) : 0;
  }
  Node* LeaveNode() override {
    if (mode_ == 0 && misses_ > 0) {
      --misses_;
      return nullptr;
    }
    current_ = current_ ? current_->GetParent() : nullptr;
    return current_;
  }
  Node* GetCurrentNode() override { return current_; }
  int GetMode() override { return mode_; }

 private:
  int mode_;
  Node* current_ = nullptr;
  Node** rootSlot_;
  const FactoryT& factory_;
  int32_t misses_ = 0;
};

// The in-memory archive: its value nodes are the data.
class GenRepArchive : public Archive {
 public:
  explicit GenRepArchive(int mode) : mode_(mode) {}
  ~GenRepArchive() override { delete root_; }
  bool Begin() override { return true; }
  void End() override {}
  ArchiveIterator* CreateIterator(int mode) override;
  bool TransferValue(int32_t, Node*, Node*) override { return false; }
  int GetMode() override { return mode_; }
  Node* GetRoot() const { return root_; }

 private:
  int mode_;
  Node* root_ = nullptr;
};

// Pairs a model node with the script objects made for it.
class DualNode : public Node {
 public:
  DualNode(const SerModelNode* model, JSObject* parentObject, int elementIndex);
  const SerModelNode* model;
  JSRoot<JSObject*> ownObject;
  JSRoot<JSObject*> parentObject;
  int elementIndex;
};

// Builds a tree of script objects (write mode only). The root object goes to the output
// slot, which the caller roots.
class JsArchive : public Archive {
 public:
  JsArchive(JSContext* cx, JS::MutableHandleObject output, int mode, const SerModelNode* modelRoot)
      : cx_(cx), output_(output), mode_(mode), model_(modelRoot) {}
  bool Begin() override { return true; }
  void End() override {}
  ArchiveIterator* CreateIterator(int mode) override;
  bool TransferValue(int32_t kind, Node* source, Node* target) override;
  int GetMode() override { return mode_; }

 private:
  JSContext* cx_;
  JS::MutableHandleObject output_;
  int mode_;
  const SerModelNode* model_;
};

class JsArchiveIterator : public ArchiveIterator {
 public:
  JsArchiveIterator(JSContext* cx, JS::MutableHandleObject output, int mode,
                    const SerModelNode* modelRoot)
      : cx_(cx), output_(output), mode_(mode), model_(modelRoot) {}
  using ArchiveIterator::EnterNode;
  Node* EnterNode(const std::string& name, int32_t kind, int index) override;
  int CountChildren(const std::string&) override { return 0; }
  Node* LeaveNode() override;
  Node* GetCurrentNode() override;
  int GetMode() override { return mode_; }

 private:
  JSContext* cx_;
  JS::MutableHandleObject output_;
  int mode_;
  const SerModelNode* model_;
  std::vector<std::unique_ptr<DualNode>> stack_;
  int32_t misses_ = 0;
};

}  // namespace Serialization
