// The setup of a lit stage read without the bank's prologue, as the built-in make files read
// them: the bank always defines SB_DIFFUSE or SB_SPECULAR for a lit model, so a lit stage without
// either takes the scene-shader node's default features (local viewer, diffuse, specular,
// attenuation, scaled normals) and the first light as a directional light.
#if !defined(SB_DIFFUSE) && !defined(SB_SPECULAR)
#define SB_LOCAL_VIEWER
#define SB_DIFFUSE
#define SB_SPECULAR
#define SB_ATTENUATION
#define SB_SCALE_NORMALS
#define SB_LIGHTS SB_LIGHT(l0)
#define SB_DIR_LIGHTS SB_LIGHT(l0)
#endif
