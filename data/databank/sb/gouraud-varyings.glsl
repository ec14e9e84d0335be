// The light sums that the Gouraud vertex stage hands to its fragment stage.
varying vec3 v_front_diffuse;
varying vec3 v_front_specular;
#ifdef SB_TWO_SIDED
varying vec3 v_back_diffuse;
varying vec3 v_back_specular;
#endif
