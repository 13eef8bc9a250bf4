/*
 * Groups the log's records into a tree for a view: a root, a node per first name and under it a
 * node per second name, with users or connections on top depending on the mode. Build replaces the
 * whole tree inside a model reset, while AddRecords extends it and announces each new row. Both
 * work through AddRecord and AddChild and use a cache of name pairs that is emptied when they
 * finish. Model indexes carry raw node pointers, so they must not be used after another Build.
 */
#include "browser/record_tree.h"

#include <cstdint>
#include <functional>

#include "log/zu_log.h"

namespace orvane {

namespace {

constexpr size_t CacheSize = 256;

size_t SlotOf(const QChar* first, const QChar* second) {
    // The two addresses are shifted differently so that equal ones do not cancel out in the xor.
    // The top 8 bits of the product pick one of 256 slots; a clash is harmless because AddRecord
    // compares the whole slot.
    const auto a = uint64_t(reinterpret_cast<uintptr_t>(first));
    const auto b = uint64_t(reinterpret_cast<uintptr_t>(second));
    return size_t(((a >> 4) ^ (b >> 3) ^ (b << 7)) * 0x9E3779B97F4A7C15ULL >> 56) % CacheSize;
}

}  // namespace

// Remembers a name pair by address and length, without owning the texts. Sizes of -1 match no real
// text, so a fresh slot cannot hit.
struct TRecordTreeModel::TCacheSlot {
    const QChar* First = nullptr;
    qsizetype FirstSize = -1;
    const QChar* Second = nullptr;
    qsizetype SecondSize = -1;
    TTreeNode* Node = nullptr;
};

TRecordTreeModel::TRecordTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TRecordTreeModel::~TRecordTreeModel() = default;

TTreeNode* TRecordTreeModel::AddChild(TTreeNode* parent, const QString& name, const TTreeData& data,
                                      int image, bool announce) {
    auto node = std::make_unique<TTreeNode>();
    node->Text = name;
    node->Data = data;
    node->Image = image;
    node->Parent = parent;
    // Children are appended and not reordered, so the stored row stays right.
    node->Row = int(parent->Children.size());
    TTreeNode* added = node.get();
    // The view has to hear of the row before Children grows. Build does not announce, as its reset
    // covers the new nodes.
    if (announce) beginInsertRows(IndexOf(parent), node->Row, node->Row);
    parent->Children.push_back(std::move(node));
    parent->ByName.insert(name, added);
    ++Nodes;
    if (announce) endInsertRows();
    return added;
}

void TRecordTreeModel::AddRecord(const TLogRecord& record, bool announce, int* added) {
    const bool byConnection = TreeMode == TmByConnection;
    const QString& first = byConnection ? record.ConnName : record.UserName;
    const QString& second = byConnection ? record.UserName : record.ConnName;
    TCacheSlot& slot = Cache[SlotOf(first.constData(), second.constData())];
    if (slot.First == first.constData() && slot.FirstSize == first.size() &&
        slot.Second == second.constData() && slot.SecondSize == second.size())
        return;

    TTreeNode* level1 = RootNode->ByName.value(first);
    if (!level1) {
        // A first-level node holds just its own name and leaves the other empty; a second-level
        // node holds both. FindTreeNode matches on these fields.
        const TTreeData data = byConnection ? TTreeData(QString(), first) : TTreeData(first, {});
        level1 =
            AddChild(RootNode.get(), first, data, byConnection ? TiConnection : TiUser, announce);
        ++*added;
    }
    TTreeNode* level2 = level1->ByName.value(second);
    if (!level2) {
        level2 = AddChild(level1, second, TTreeData(record.UserName, record.ConnName),
                          byConnection ? TiUser : TiConnection, announce);
        ++*added;
    }
    slot = {first.constData(), first.size(), second.constData(), second.size(), level2};
}

void TRecordTreeModel::Build(const TZuLog& log, int mode, const QString& rootText) {
    // Must come before the root is replaced: that destroys the old nodes, to which existing
    // indexes still point.
    beginResetModel();
    TreeMode = mode == TmByUserName ? TmByUserName : TmByConnection;
    RootNode = std::make_unique<TTreeNode>();
    RootNode->Text = rootText;
    RootNode->Image = TiAllRecords;
    // The root counts too; AddChild adds the rest, and NodeAt uses the total as its bound.
    Nodes = 1;
    int added = 0;
    Cache.assign(CacheSize, TCacheSlot());
    for (const TLogRecord* record : log.Records())
        if (record) AddRecord(*record, false, &added);
    // The addresses mean nothing once the log changes.
    Cache.clear();
    endResetModel();
}

// Answers how many nodes were added, not records: a record adds 0, 1 or 2. No nodes are taken away
// here, so names that have left the log stay in the tree until the next Build.
int TRecordTreeModel::AddRecords(const TZuLog& log, int from) {
    if (!RootNode) return 0;
    int added = 0;
    Cache.assign(CacheSize, TCacheSlot());
    const TRecordView records = log.Records();
    for (qsizetype i = qMax(0, from); i < records.size(); ++i)
        if (const TLogRecord* record = records[i]) AddRecord(*record, true, &added);
    Cache.clear();
    return added;
}

void TRecordTreeModel::SetRootText(const QString& text) {
    if (!RootNode || RootNode->Text == text) return;
    RootNode->Text = text;
    const QModelIndex at = IndexOf(RootNode.get());
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void TRecordTreeModel::SetImages(const QList<QIcon>& images) {
    Images = images;
    if (!RootNode) return;
    const std::function<void(const TTreeNode&)> announce = [&](const TTreeNode& node) {
        // front and back need a nonempty list. dataChanged covers rows of one parent, so each set
        // of children is announced separately.
        if (node.Children.empty()) return;
        emit dataChanged(IndexOf(node.Children.front().get()), IndexOf(node.Children.back().get()),
                         {Qt::DecorationRole});
        for (const auto& child : node.Children) announce(*child);
    };
    const QModelIndex root = IndexOf(RootNode.get());
    emit dataChanged(root, root, {Qt::DecorationRole});
    announce(*RootNode);
}

const TTreeNode* TRecordTreeModel::FindTreeNode(const TTreeNode* parent, const QString& userName,
                                                const QString& connName) const {
    const auto matches = [&](const TTreeNode& node) {
        // An empty name matches anything. With a parent its direct children are tried, without one
        // the whole tree from the root down, so two empty names then find the root.
        return (userName.isEmpty() || userName == node.Data.UserName) &&
               (connName.isEmpty() || connName == node.Data.ConnName);
    };
    if (parent) {
        for (const auto& child : parent->Children)
            if (matches(*child)) return child.get();
        return nullptr;
    }
    if (!RootNode) return nullptr;
    const std::function<const TTreeNode*(const TTreeNode&)> walk =
        [&](const TTreeNode& node) -> const TTreeNode* {
        if (matches(node)) return &node;
        for (const auto& child : node.Children)
            if (const TTreeNode* found = walk(*child)) return found;
        return nullptr;
    };
    return walk(*RootNode);
}

// Numbers the nodes depth first from the root at 0: with A holding a1 and a2, then B holding b1, A
// is 1, a2 is 3 and B is 4. A node outside the tree gives -1.
int TRecordTreeModel::AbsoluteIndex(const TTreeNode* node) const {
    if (!node || !RootNode) return -1;
    int index = 0;
    const std::function<bool(const TTreeNode&)> walk = [&](const TTreeNode& at) {
        if (&at == node) return true;
        ++index;
        for (const auto& child : at.Children)
            if (walk(*child)) return true;
        return false;
    };
    return walk(*RootNode) ? index : -1;
}

const TTreeNode* TRecordTreeModel::NodeAt(int absoluteIndex) const {
    if (!RootNode || absoluteIndex < 0 || absoluteIndex >= Nodes) return nullptr;
    int left = absoluteIndex;
    const std::function<const TTreeNode*(const TTreeNode&)> walk =
        [&](const TTreeNode& at) -> const TTreeNode* {
        // Counts down in the order in which AbsoluteIndex counts up, so the two undo each other.
        if (left-- == 0) return &at;
        for (const auto& child : at.Children)
            if (const TTreeNode* found = walk(*child)) return found;
        return nullptr;
    };
    return walk(*RootNode);
}

QModelIndex TRecordTreeModel::IndexOf(const TTreeNode* node) const {
    if (!node) return {};
    return createIndex(node->Row, 0, const_cast<TTreeNode*>(node));
}

const TTreeNode* TRecordTreeModel::NodeOf(const QModelIndex& index) const {
    // The internal pointer of another model's index need not be a TTreeNode, so the cast below
    // depends on this check.
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<const TTreeNode*>(index.internalPointer());
}

QModelIndex TRecordTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || !RootNode) return {};
    // The root is a row of its own, row 0 under the invalid index, and not the invalid index
    // itself.
    if (!parent.isValid()) return row == 0 ? IndexOf(RootNode.get()) : QModelIndex();
    const TTreeNode* node = NodeOf(parent);
    if (!node || row >= int(node->Children.size())) return {};
    return IndexOf(node->Children[size_t(row)].get());
}

QModelIndex TRecordTreeModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TRecordTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return RootNode ? 1 : 0;
    if (parent.column() != 0) return 0;
    const TTreeNode* node = NodeOf(parent);
    return node ? int(node->Children.size()) : 0;
}

int TRecordTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TRecordTreeModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return node->Text;
        case Qt::DecorationRole:
            if (node->Image >= 0 && node->Image < Images.size()) return Images[node->Image];
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags TRecordTreeModel::flags(const QModelIndex& index) const {
    if (!NodeOf(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace orvane
