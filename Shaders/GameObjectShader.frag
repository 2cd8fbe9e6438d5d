#version 400

in vec3 Position;
in vec3 Normal;
in vec2 TexCoords;
struct Material
{
    sampler2D diffuse;
    vec3 specular;
    vec3 emissive;
    float shininess;
    float alpha;
    vec3 falloffColour;
    float falloffThreshold;
    bool applyFalloff;
};
uniform Material material;
uniform float gamma;
uniform vec3 viewPos;
uniform bool hasTransparency;
out vec4 FragColour;

vec4 FalloffColour(float d)
{
    vec4 c = vec4(1.0);
    float t = clamp((d - material.falloffThreshold - 5.0) / (0.0 - 5.0), 0.0, 1.0);
    float f = t * t * (3.0 - 2.0 * t);
    c = c + vec4(c.rgb * (1.0 + f) + material.falloffColour * (1.0 + f), 0.0);
    if (c.x >= 1.0)
        c /= c.x;
    if (c.y >= 1.0)
        c /= c.y;
    if (c.z >= 1.0)
        c /= c.z;
    return c;
}
float FalloffAlpha(float d)
{
    return material.alpha == 1.0 ? 1.0 : smoothstep(material.alpha, 1.0, 1.0 - d);
}

void main()
{
    vec4 s = texture(material.diffuse, TexCoords);
    vec3 colour = pow(s.rgb, vec3(1.0 / gamma));
    if (!material.applyFalloff)
    {
        FragColour = vec4(colour, hasTransparency ? s.a * material.alpha : s.a);
        return;
    }
    float d = dot(normalize(Normal), normalize(viewPos - Position));
    if (d < material.falloffThreshold)
        colour = FalloffColour(d).rgb;
    FragColour = vec4(colour, FalloffAlpha(d));
}
