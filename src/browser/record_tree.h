// The tree of the log browser: the log grouped by connection and user name in
// three levels (all records, one name, both names), nodes in the order their
// names first occur in the log.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace orvane {

class TLogRecord;
class TZuLog;

// The names the records under a node share; an empty name stands for any.
struct TTreeData {
    TTreeData() = default;
    TTreeData(const QString& userName, const QString& connName)
        : UserName(userName), ConnName(connName) {}
    QString UserName;
    QString ConnName;
};

enum TTreeMode : int { TmByConnection = 0, TmByUserName = 1 };
inline constexpr int TreeModeCount = 2;

// The pictures of the tree's image list.
enum TTreeImage : int { TiAllRecords = 0, TiConnection = 1, TiUser = 2 };

struct TTreeNode {
    QString Text;
    TTreeData Data;
    int Image = TiAllRecords;
    TTreeNode* Parent = nullptr;
    int Row = 0;  // among its parent's children
    std::vector<std::unique_ptr<TTreeNode>> Children;
    // The children by their own name (the text), for the build's lookups.
    QHash<QString, TTreeNode*> ByName;
    int Level() const { return Parent ? Parent->Level() + 1 : 0; }
};

class TRecordTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TRecordTreeModel(QObject* parent = nullptr);
    ~TRecordTreeModel() override;

    // Rebuilds the whole tree from the log: the root with rootText, then the
    // names of each record in log order.
    void Build(const TZuLog& log, int mode, const QString& rootText);
    // Adds the nodes that the records from index from on need and the tree
    // lacks; the nodes there stay. Answers how many nodes were added.
    int AddRecords(const TZuLog& log, int from);

    int Mode() const { return TreeMode; }
    const TTreeNode* Root() const { return RootNode.get(); }
    void SetRootText(const QString& text);
    // Indexed by TTreeImage.
    void SetImages(const QList<QIcon>& images);

    // The first node in tree order (only the direct children of parent when
    // one is given) whose names match: a non-empty name must equal the node's
    // exactly, an empty one matches any.
    const TTreeNode* FindTreeNode(const TTreeNode* parent, const QString& userName,
                                  const QString& connName) const;
    // Position in full tree order, the root being 0; -1 for none.
    int AbsoluteIndex(const TTreeNode* node) const;
    const TTreeNode* NodeAt(int absoluteIndex) const;  // none outside the tree
    int NodeCount() const { return Nodes; }

    QModelIndex IndexOf(const TTreeNode* node) const;
    const TTreeNode* NodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The tree has no header.
    QVariant headerData(int, Qt::Orientation, int) const override { return {}; }

  private:
    struct TCacheSlot;
    TTreeNode* AddChild(TTreeNode* parent, const QString& name, const TTreeData& data, int image,
                        bool announce);
    void AddRecord(const TLogRecord& record, bool announce, int* added);

    std::unique_ptr<TTreeNode> RootNode;
    int TreeMode = TmByConnection;
    int Nodes = 0;
    QList<QIcon> Images;
    // Records share the texts of their names: the node of a pair of names is
    // found again by the texts' addresses before any string is hashed.
    std::vector<TCacheSlot> Cache;
};

}  // namespace orvane
