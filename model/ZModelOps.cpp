/*
 * Captureless lambdas let a model cache create, load, copy, fade and delete models through one
 * table, in ZModelCacheOps field order.
 */
#include "model/ZModel.h"

const ZModelCacheOps ZEngineModelOps = {
    [](ZRenderer* scene) -> ZModel* { return new ZModel(scene); },
    [](ZModel* model, const char* path) { return model->Load(path); },
    [](ZModel* model, const char* path) { return model->LoadImported(path); },
    [](ZModel* prototype) { return prototype->CreateInstance(); },
    [](ZModel* model, int32_t alpha) { model->SetOpacityAll(alpha); },
    [](ZModel* model) { delete model; },
};
