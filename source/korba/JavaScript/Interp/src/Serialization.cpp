#include "Interp/Serialization.h"

#include "vxjs/Value.h"

#include <js/PropertyAndElement.h>

#include <utility>

namespace Serialization {

bool NamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

Node::~Node() {
  for (Node* c : children_) delete c;
}

Node* Node::FindChild(const std::string& name, int index) const {
  for (Node* c : children_)
    if (NamesEqual(c->GetName(), name) && index-- == 0) return c;
  return nullptr;
}

Node* Node::GetChildAt(int index) const {
  return index >= 0 && size_t(index) < children_.size() ? children_[size_t(index)] : nullptr;
}

int Node::CountChildren(const std::string& name) const {
  int n = 0;
  for (Node* c : children_)
    if (NamesEqual(c->GetName(), name)) ++n;
  return n;
}

Node* Node::AddChild(Node* child) {
  if (!child) return nullptr;
  child->SetParent(this);
  children_.push_back(child);
  return child;
}

namespace {
template <EBasicSerializationType K>
Node* MakeValueNode(const std::string& name) {
  return new ValueNode<K>(name);
}

template <int32_t... K>
void RegisterAll(GenericArchiveFactoryType& f, std::integer_sequence<int32_t, K...>) {
  (f.Register(K, &MakeValueNode<EBasicSerializationType(K)>), ...);
}
}  // namespace

GenericArchiveFactoryType& GenericArchiveFactory() {
  static GenericArchiveFactoryType* f = [] {
    auto* made = new GenericArchiveFactoryType;
    RegisterAll(*made, std::make_integer_sequence<int32_t, kKindCount>());
    return made;
  }();
  return *f;
}

ArchiveIterator* GenRepArchive::CreateIterator(int mode) {
  if (mode == 1 || (mode == 0 && root_))
    return new TreeArchiveIterator<GenericArchiveFactoryType>(mode, &root_, GenericArchiveFactory());
  return nullptr;
}

// ---- script objects ----------------------------------------------------------------------

DualNode::DualNode(const SerModelNode* m, JSObject* parent, int index)
    : Node("Internally used node"), model(m), elementIndex(index) {
  parentObject = parent;
}

ArchiveIterator* JsArchive::CreateIterator(int mode) {
  if (!model_) return nullptr;
  return new JsArchiveIterator(cx_, output_, mode, model_);
}

Node* JsArchiveIterator::EnterNode(const std::string& name, int32_t kind, int index) {
  if (mode_ != 1) return nullptr;
  // Below a node that was not found nothing is found either.
  if (misses_ > 0) {
    ++misses_;
    return nullptr;
  }
  if (stack_.empty()) {
    if (!model_ || !NamesEqual(model_->GetName(), name)) {
      ++misses_;
      return nullptr;
    }
    auto root = std::make_unique<DualNode>(model_, nullptr, -1);
    JSObject* obj = vxjs::NewPlainObject(cx_);
    if (!obj) return nullptr;
    root->ownObject = obj;
    output_.set(root->ownObject.get());
    stack_.push_back(std::move(root));
    return stack_.back().get();
  }
  DualNode* top = stack_.back().get();
  auto* child = static_cast<const SerModelNode*>(top->model->FindChild(name, 0));
  if (!child) {
    ++misses_;
    return nullptr;
  }
  stack_.push_back(std::make_unique<DualNode>(child, top->ownObject.get(),
                                              child->IsRepeated() ? index : -1));
  return stack_.back().get();
}

Node* JsArchiveIterator::LeaveNode() {
  if (mode_ != 1) return nullptr;
  if (misses_ > 0) {
    --misses_;
    return nullptr;
  }
  if (!stack_.empty()) stack_.pop_back();
  return stack_.empty() ? nullptr : stack_.back().get();
}

Node* JsArchiveIterator::GetCurrentNode() {
  if (misses_ > 0 || stack_.empty()) return nullptr;
  return stack_.back().get();
}

namespace {

// The source's value when it is a value node of exactly that kind.
template <EBasicSerializationType K>
bool ReadValue(Node* source, ValueOf<K>& out) {
  auto* v = dynamic_cast<ValueNode<K>*>(source);
  if (!v) return false;
  out = v->value;
  return true;
}

bool IntOf(int32_t kind, Node* source, int32_t& out) {
  switch (kind) {
    case kBoolean: return ReadValue<kBoolean>(source, out);
    case kInteger: return ReadValue<kInteger>(source, out);
    case kRelativeTo: return ReadValue<kRelativeTo>(source, out);
    case kAccessMethod: return ReadValue<kAccessMethod>(source, out);
    case kTriState: return ReadValue<kTriState>(source, out);
    case kServerKind: return ReadValue<kServerKind>(source, out);
    case kAlignment: return ReadValue<kAlignment>(source, out);
    case kSslAuthMode: return ReadValue<kSslAuthMode>(source, out);
    case kOutputLocation: return ReadValue<kOutputLocation>(source, out);
    case kCompassConfig: return ReadValue<kCompassConfig>(source, out);
    case kBourbonFiles: return ReadValue<kBourbonFiles>(source, out);
    case kBourbonNeatFiles: return ReadValue<kBourbonNeatFiles>(source, out);
    case kBourbonBittersFiles: return ReadValue<kBourbonBittersFiles>(source, out);
    default: return false;
  }
}

const char16_t* AccessMethodWord(int32_t v) {
  switch (v) {
    case 0: return u"ftp";
    case 1: return u"lan";
    case 2: return u"none";
    case 3: return u"sourcecontrol";
    case 4: return u"webdav";
    default: return u"unknown";
  }
}

}  // namespace

bool JsArchive::TransferValue(int32_t kind, Node* source, Node* target) {
  auto* own = dynamic_cast<DualNode*>(target);
  if (mode_ == 0 || !source || !own || !own->model) return false;
  JSContext* cx = cx_;
  std::string name8 = own->model->GetName();
  std::u16string name = vxjs::Utf8ToUtf16(name8);
  JS::RootedObject parent(cx, own->parentObject.get());
  bool repeated = own->model->IsRepeated();

  if (kind == kContainer) {
    if (!dynamic_cast<ValueNode<kContainer>*>(source) || !parent) return false;
    JS::RootedObject obj(cx, vxjs::NewPlainObject(cx));
    if (!obj) return false;
    JS::RootedValue objVal(cx, JS::ObjectValue(*obj));
    if (repeated) {
      JS::RootedValue existing(cx);
      if (!JS_GetProperty(cx, parent, name8.c_str(), &existing)) return false;
      JS::RootedObject arr(cx, existing.isObject() ? &existing.toObject() : nullptr);
      if (!arr || !vxjs::IsArray(cx, arr)) {
        arr = vxjs::NewArray(cx, 0);
        JS::RootedValue arrVal(cx, JS::ObjectOrNullValue(arr));
        if (!arr || !JS_SetProperty(cx, parent, name8.c_str(), arrVal)) return false;
      }
      if (!vxjs::AppendElement(cx, arr, objVal)) return false;
    } else if (!vxjs::SetProperty(cx, parent, name, objVal)) {
      return false;
    }
    own->ownObject = obj.get();
    return true;
  }

  JS::RootedValue value(cx);
  if (kind == kText) {
    std::u16string text;
    if (!ReadValue<kText>(source, text) || !vxjs::NewStringValue(cx, text, &value)) return false;
  } else {
    int32_t v = 0;
    if (!IntOf(kind, source, v)) return false;
    switch (kind) {
      case kBoolean: case kInteger: case kTriState: case kAlignment:
        value.setInt32(v);
        break;
      case kRelativeTo:
        if (!vxjs::NewStringValue(cx, v == 1 ? u"DOCUMENT" : u"SITE", &value)) return false;
        break;
      case kAccessMethod:
        if (!vxjs::NewStringValue(cx, AccessMethodWord(v), &value)) return false;
        break;
      case kServerKind:
        if (!vxjs::NewStringValue(cx, v == 1 ? u"webserver" : v == 2 ? u"appserver" : u"unknown",
                                  &value))
          return false;
        break;
      case kSslAuthMode:
        if (!vxjs::NewStringValue(cx, v == 0   ? u"ENCRYPTION_ONLY"
                                      : v == 1 ? u"SSLAuthMode_TRUSTED_CERTIFICATE"
                                               : u"VALID_CERTIFICATE",
                                  &value))
          return false;
        break;
      default:
        return true;  // kinds without a script form are not transferred
    }
  }
  // A repeated value leaf has no script form.
  if (repeated || !parent) return false;
  if (vxjs::IsArray(cx, parent)) return vxjs::AppendElement(cx, parent, value);
  return vxjs::SetProperty(cx, parent, name, value);
}

}  // namespace Serialization
