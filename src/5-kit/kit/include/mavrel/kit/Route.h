#pragma once
// A route: any hashable value, carried type-erased. Equality and hashing are the value's own; values of
// different types are never equal. The lookup key is the exact dynamic type of the value.
#include <QString>
#include <QHashFunctions>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace mavrel::kit {

// The unqualified, demangled name of a type ("Settings" for mavrel::app::Settings).
QString unqualifiedTypeName(const std::type_info& type);

namespace detail {
template <class T, class = void>
struct HasStdHash : std::false_type {};
template <class T>
struct HasStdHash<T, std::void_t<decltype(std::hash<T>{}(std::declval<const T&>()))>> : std::true_type {};
template <class T, class = void>
struct HasDescription : std::false_type {};
template <class T>
struct HasDescription<T, std::void_t<decltype(routeDescription(std::declval<const T&>()))>> : std::true_type {};

template <class T>
size_t hashOf(const T& v)
{
    if constexpr (std::is_enum_v<T>)
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
    else if constexpr (HasStdHash<T>::value)
        return std::hash<T>{}(v);
    else
        return size_t(qHash(v));
}

template <class T>
QString describe(const T& v)
{
    if constexpr (HasDescription<T>::value)
        return routeDescription(v);
    else if constexpr (std::is_convertible_v<const T&, QString>)
        return QString(v);
    else if constexpr (std::is_enum_v<T>)
        return unqualifiedTypeName(typeid(T)) + QLatin1Char('.') + QString::number(qint64(v));
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(v);
    else
        return unqualifiedTypeName(typeid(T));
}
} // namespace detail

class Route {
public:
    // An empty route; only for containers. Never shown.
    Route() = default;

    template <class T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, Route>, int> = 0>
    Route(T value) : model_(std::make_shared<Model<std::decay_t<T>>>(std::move(value)))
    {
    }

    bool isEmpty() const { return !model_; }
    std::type_index type() const { return model_ ? model_->type() : std::type_index(typeid(void)); }
    QString typeName() const { return unqualifiedTypeName(model_ ? model_->typeInfo() : typeid(void)); }
    // The value's description: routeDescription(value) when the type offers one, else its text or name.
    QString description() const { return model_ ? model_->description() : QStringLiteral("none"); }
    size_t hash() const { return model_ ? model_->hash() : 0; }

    // The value when the route holds exactly a T.
    template <class T>
    const T* get() const
    {
        if (!model_ || model_->type() != std::type_index(typeid(T)))
            return nullptr;
        return &static_cast<const Model<T>*>(model_.get())->value;
    }

    bool operator==(const Route& other) const
    {
        if (!model_ || !other.model_)
            return !model_ && !other.model_;
        return model_->type() == other.model_->type() && model_->equals(*other.model_);
    }
    bool operator!=(const Route& other) const { return !(*this == other); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual std::type_index type() const = 0;
        virtual const std::type_info& typeInfo() const = 0;
        virtual bool equals(const Concept& other) const = 0;
        virtual size_t hash() const = 0;
        virtual QString description() const = 0;
    };
    template <class T>
    struct Model final : Concept {
        explicit Model(T v) : value(std::move(v)) {}
        std::type_index type() const override { return typeid(T); }
        const std::type_info& typeInfo() const override { return typeid(T); }
        bool equals(const Concept& other) const override { return value == static_cast<const Model&>(other).value; }
        size_t hash() const override { return detail::hashOf(value); }
        QString description() const override { return detail::describe(value); }
        T value;
    };
    std::shared_ptr<const Concept> model_;
};

} // namespace mavrel::kit

template <>
struct std::hash<mavrel::kit::Route> {
    size_t operator()(const mavrel::kit::Route& r) const noexcept { return r.hash(); }
};
