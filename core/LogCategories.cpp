/*
 * Defines logging categories under the dotted names that logging rules match. A QtWarningMsg
 * argument keeps a category's debug and info lines off until a rule turns them on.
 */
#include "core/LogCategories.h"

Q_LOGGING_CATEGORY(lcCore, "quorin.core")
Q_LOGGING_CATEGORY(lcScene, "quorin.scene")
Q_LOGGING_CATEGORY(lcWidgets, "quorin.widgets")
Q_LOGGING_CATEGORY(lcBlocks, "quorin.blocks")
Q_LOGGING_CATEGORY(lcBlocksTrace, "quorin.blocks.trace", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProject, "quorin.project")
Q_LOGGING_CATEGORY(lcEditor, "quorin.editor")
Q_LOGGING_CATEGORY(lcLink, "quorin.link")
Q_LOGGING_CATEGORY(lcRuntime, "quorin.runtime")
Q_LOGGING_CATEGORY(lcUi, "quorin.ui")
Q_LOGGING_CATEGORY(lcUpdate, "quorin.update")
Q_LOGGING_CATEGORY(lcApp, "quorin.app")
